#include "window_console.h"

WindowConsole::WindowConsole() : end(form.session())
{
    QObject::connect(&form, &TForm1::closed, &end, &ConsoleEnd::end);
}
