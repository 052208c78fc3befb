// Saving the Result list to a file: CSV (RFC 4180, UTF-8, a header row of
// size, name, folder, pattern and modified, then leftover and reason after a
// scan of leftover kinds; no text cell that a spreadsheet
// would run as a formula) or JSON Lines (one ReportLine a row, the format of
// fernwick-scan --json). The file is written under a temporary name beside it
// and renamed into place once complete (ReplacingFile), so that a failure
// leaves any earlier file of that name as it was, and a link at the name is
// replaced, never written through.
#pragma once

#include "FoundFilesModel.h"

#include <QString>

#include <cstddef>
#include <string>
#include <vector>

namespace fernwick {

enum class ListFormat { Csv, JsonLines, Unknown };

// By the file name's ending, in any case: .csv; .jsonl or .json.
ListFormat ListFormatOf(const QString& path);

// One text field of a CSV row: quoted when it holds a comma, a quote or a line
// break, its quotes doubled. A text that begins with "=", "+", "-", "@", a tab
// or a carriage return, which a spreadsheet would take for a formula, is
// quoted with a "'" put in front, so that it is shown as text.
std::string CsvField(std::string_view text);

// The text of the file for these store rows, in this order.
std::string ListText(const FoundFiles& store, const std::vector<std::size_t>& rows, ListFormat format);

// Writes the rows to `path`; false with the reason in `problem` when the file
// could not be written completely.
bool SaveList(const FoundFiles& store, const std::vector<std::size_t>& rows, const QString& path, QString& problem);

} // namespace fernwick
