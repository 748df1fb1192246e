#include "window_console.h"

WindowConsole::WindowConsole(SendPacing pacing) : form(pacing), end(form.session())
{
    QObject::connect(&form, &TForm1::closed, &end, &ConsoleEnd::end);
}
