/*
 * Turns chosen rows of the store into CSV or JSON Lines, either as one string or streamed to a
 * file. Both ways go through the same header and row writers, so a saved file holds the text
 * ListText gives for the same rows and format. The row numbers are those of the store, so rows of
 * a view go through FoundFilesModel::StoreRow first. Saving takes the format from the path, then
 * opens, writes and commits a ReplacingFile, and a failure at one of these steps cancels it.
 */
#include "ListExport.h"

#include "FileNames.h"
#include "ReplacingFile.h"
#include "Report.h"
#include "SafeRemove.h"

#include <QCoreApplication>

namespace fernwick {

ListFormat ListFormatOf(const QString& path) {
    // Only the ending counts: List.CSV gives Csv, list.csv.txt gives Unknown.
    const QString lower = path.toLower();
    if (lower.endsWith(QLatin1String(".csv")))
        return ListFormat::Csv;
    if (lower.endsWith(QLatin1String(".jsonl")) || lower.endsWith(QLatin1String(".json")))
        return ListFormat::JsonLines;
    return ListFormat::Unknown;
}

std::string CsvField(std::string_view text) {
    // A spreadsheet takes a cell that begins so for a formula (and runs it:
    // "=HYPERLINK(...)" in a file name); after a quote it reads the cell as text.
    const bool formula = !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
    if (!formula && text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    // The outer quotes stay out of the loop, which doubles only those in the text: a"b becomes
    // "a""b", and =1+1 becomes "'=1+1".
    std::string field = formula ? "\"'" : "\"";
    for (const char c : text) {
        if (c == '"')
            field += '"';
        field += c;
    }
    field += '"';
    return field;
}

namespace {

// UTF-8, each byte that begins no valid character as U+FFFD.
std::string Utf8(std::string_view bytes) {
    bool lossy = false;
    return Utf8Lossy(bytes, lossy);
}

} // namespace

namespace {

// The columns of a scan of leftover kinds come after those of plain patterns,
// which stay as they were.
bool OfKinds(const FoundFiles& store) { return !store.Kinds().empty(); }

// Takes the same OfKinds test as AppendRow, so that header and rows agree on five or seven
// columns. JSON Lines gets no header.
void AppendHeader(std::string& text, const FoundFiles& store, ListFormat format) {
    if (format == ListFormat::Csv)
        text += OfKinds(store) ? "size,name,folder,pattern,modified,leftover,reason\r\n"
                               : "size,name,folder,pattern,modified\r\n";
}

void AppendRow(std::string& text, const FoundFiles& store, std::size_t i, ListFormat format) {
    if (format == ListFormat::Csv) {
        // RFC 4180: lines end in CR LF.
        const TimeStamp modified = store.Modified(i);
        text += std::to_string(store.SizeOf(i));
        text += ',';
        text += CsvField(Utf8(store.NameBytes(i)));
        text += ',';
        text += CsvField(Utf8(store.FolderBytes(i)));
        text += ',';
        text += CsvField(Utf8(store.PatternBytes(i)));
        text += ',';
        // Without a valid time the cell stays empty; its comma is already written, so later
        // columns keep their place.
        if (modified.valid)
            text += Iso8601(modified);
        if (OfKinds(store)) {
            text += ',';
            if (const LeftoverKind* kind = store.KindOf(i))
                text += CsvField(kind->id);
            text += ',';
            text += CsvField(Utf8(store.ReasonBytes(i)));
        }
        text += "\r\n";
        return;
    }
    const FoundIdentity identity = store.Identity(i);
    ReportFields fields;
    // Path and pattern go in as the store's bytes; of the texts set here only the reason passes
    // through Utf8.
    fields.path = store.PathBytes(i);
    fields.size = store.SizeOf(i);
    fields.modified = store.Modified(i);
    fields.pattern = store.PatternBytes(i);
    fields.device = identity.device;
    fields.inode = identity.inode;
    fields.birth = identity.birth;
    fields.kind = KindOfFound(identity.attributes);
    if (const LeftoverKind* kind = store.KindOf(i))
        fields.leftover = kind->id;
    fields.reason = Utf8(store.ReasonBytes(i));
    fields.protectedPlace = store.IsProtected(i);
    text += ReportLine(fields);
    text += '\n';
}

} // namespace

std::string ListText(const FoundFiles& store, const std::vector<std::size_t>& rows, ListFormat format) {
    std::string text;
    AppendHeader(text, store, format);
    for (const std::size_t i : rows)
        AppendRow(text, store, i, format);
    return text;
}

bool SaveList(const FoundFiles& store, const std::vector<std::size_t>& rows, const QString& path, QString& problem) {
    const ListFormat format = ListFormatOf(path);
    // Settled before the file is opened, so an unknown ending touches nothing on disk.
    if (format == ListFormat::Unknown) {
        problem =
            QCoreApplication::translate("fernwick::ListExport", "the name ends neither in .csv nor in .jsonl or .json");
        return false;
    }
    ReplacingFile file;
    const auto failed = [&] {
        // The error text is read before Cancel, so that it tells of the step that failed.
        problem = QString::fromStdString(file.ErrorText());
        file.Cancel();
        return false;
    };
    if (!file.Open(FileNameBytes(path)))
        return failed();
    // Written a megabyte at a time: the text of a million rows is not held at once.
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    std::string text;
    // A chunk is written only after a whole row, so it can run past kChunk; the spare 4096 bytes
    // take a last row of up to that length without growing the buffer.
    text.reserve(kChunk + 4096);
    AppendHeader(text, store, format);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        AppendRow(text, store, rows[k], format);
        if (text.size() < kChunk)
            continue;
        if (!file.Write(text))
            return failed();
        text.clear();
    }
    // Writes what the loop left, which is just the header, or nothing for JSON Lines, when there
    // are no rows.
    if (!file.Write(text) || !file.Commit())
        return failed();
    return true;
}

} // namespace fernwick
