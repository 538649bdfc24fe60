#pragma once
#include <memory>
#include <vector>

// A list of configuration records. Records are held by shared pointer: the
// global state keeps the very records a table file produced, several lists
// can hold the same record, and the battle changes working records in place.
template <class T>
using RecordList = std::vector<std::shared_ptr<T>>;

// The wrapper through which one table file is read: the file is one JSON
// object whose `data` array holds the records, in file order.
template <class T>
struct TableFile {
    RecordList<T> data;
};
