// Reading the journals back as an undo would, for the tests that look into
// them: the entries not settled of the journal an undo would take now.
#pragma once

#include "RemovalJournal.h"

#include <string>
#include <vector>

namespace fernwick::test {

// The entries an undo would try now, oldest first; false (with `problem`)
// when the journal cannot be read. `settle` names the entries (by their order
// here) that the undo brought back: they leave the journal.
inline bool UndoableEntries(const std::string& folder, std::vector<JournalEntry>& entries, std::string& problem,
                            const std::vector<std::size_t>& settle = {}) {
    entries.clear();
    cUndoJournal journal(folder);
    if (!journal.Take()) {
        problem = journal.Problem();
        return false;
    }
    std::vector<std::size_t> numbers;
    if (!journal.ForEach([&](std::size_t number, const JournalEntry& entry) {
            numbers.push_back(number);
            entries.push_back(entry);
            return true;
        })) {
        problem = journal.Problem();
        return false;
    }
    for (const std::size_t i : settle)
        journal.Settle(numbers.at(i));
    return journal.Finish(false);
}

} // namespace fernwick::test
