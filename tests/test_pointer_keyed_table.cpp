// SPDX-License-Identifier: GPL-3.0-or-later
// The table of values by address against std::unordered_map, the same
// random additions and removals on both: the same keys found, each value
// where it was made, over growth and runs that wrap around the slots.
#include <QtTest>

#include "pointer_keyed_table.h"

#include <random>
#include <unordered_map>
#include <vector>

class TestPointerKeyedTable : public QObject {
    Q_OBJECT
private slots:
    void matchesAStandardMap_data();
    void matchesAStandardMap();
};

void TestPointerKeyedTable::matchesAStandardMap_data()
{
    QTest::addColumn<int>("keys");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("stride");
    // Few keys: long runs wrap around a small table; many: it grows; a stride
    // of 16 as heap objects of one size lie, of 1 for neighbouring bytes.
    QTest::newRow("few keys") << 12 << 20000 << 16;
    QTest::newRow("many keys") << 5000 << 60000 << 16;
    QTest::newRow("neighbouring bytes") << 3000 << 40000 << 1;
}

void TestPointerKeyedTable::matchesAStandardMap()
{
    QFETCH(int, keys);
    QFETCH(int, steps);
    QFETCH(int, stride);
    std::vector<char> objects(std::size_t(keys) * std::size_t(stride));
    const auto keyOf = [&](int i) { return static_cast<const void *>(&objects[std::size_t(i) * std::size_t(stride)]); };
    PointerKeyedTable<int> table;
    std::unordered_map<const void *, int *> reference;  // where each value was made
    std::mt19937 random(20270104);
    std::uniform_int_distribution<int> pick(0, keys - 1);
    for (int step = 0; step < steps; ++step) {
        const void *key = keyOf(pick(random));
        const auto known = reference.find(key);
        if (known == reference.end()) {
            int &value = table.insert(key);
            value = step;
            reference.emplace(key, &value);
        } else if (random() % 3 == 0) {
            table.erase(key);
            reference.erase(known);
        }
        QCOMPARE(table.size(), reference.size());
        if (step % 97 == 0 || step == steps - 1) {
            for (int i = 0; i < keys; ++i) {
                const auto expected = reference.find(keyOf(i));
                QCOMPARE(table.find(keyOf(i)), expected == reference.end() ? nullptr : expected->second);
            }
        }
    }
    table.erase(&objects);  // never added: nothing happens
    QCOMPARE(table.find(&objects), nullptr);
}

QTEST_GUILESS_MAIN(TestPointerKeyedTable)
#include "test_pointer_keyed_table.moc"
