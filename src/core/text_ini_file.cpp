/*
 * Loads the settings file whole into a list of sections, each keeping its lines in file order, and
 * writes that list back. Every public method loads the document fresh; writers change it in memory
 * and save it through QSaveFile, so a failed write leaves the old file in place. Lines that are
 * not key=value entries, such as comments, are kept as text and written back unchanged. Lines
 * above the first header live in a header-less first section that lookups by name skip.
 */
#include "core/text_ini_file.h"

#include "core/gbk.h"
#include "core/ini_text.h"
#include "core/lectern_error.h"

#include <QFile>
#include <QSaveFile>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Line
{
    QString key;  // empty for a comment, a blank line or any other line kept as it was
    QString text; // the value of a key, or the whole kept line

    // A line is an entry only when its key is non-empty; a kept line always has an empty key.
    bool isEntry() const { return !key.isEmpty(); }
    // Blank lines are kept lines holding only whitespace; insertPosition steps back over them.
    bool isBlank() const { return !isEntry() && text.trimmed().isEmpty(); }
};

struct Section
{
    QString name;
    bool hasHeader = true; // false only for the lines above the first header
    QList<Line> lines;
};

using Document = QList<Section>;

// Section and key names match case-insensitively, so "Main" and "MAIN" name the same section.
bool sameName(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

Line parseLine(const QString &row)
{
    // A row that IniText::entry splits becomes a key and a value; any other row is kept whole with
    // an empty key, so serialise writes it back as it was.
    if (const auto entry = IniText::entry(row))
        return {entry->first, entry->second};
    return {{}, row};
}

Document parse(const QString &text)
{
    // The document always starts with a header-less section, so rows above the first header have
    // somewhere to go and document.last() always exists.
    Document document {Section {{}, false, {}}};
    QStringList rows = text.split(u'\n');
    // Example: "a=1\n" splits into "a=1" and "", and the trailing empty piece is dropped; empty
    // text splits into one empty row, which is dropped too, leaving no rows.
    if (rows.last().isEmpty())
        rows.removeLast(); // the end of the last line, not a line of its own
    for (QString &row : rows) {
        // Both CR LF and bare LF files parse; the CR is removed here, and serialise writes CR LF
        // after every line.
        if (row.endsWith(u'\r'))
            row.chop(1);
        if (const std::optional<QString> name = IniText::sectionHeader(row))
            document.append(Section {*name, true, {}});
        else
            document.last().lines.append(parseLine(row));
    }
    return document;
}

QString serialise(const Document &document)
{
    QString text;
    for (const Section &section : document) {
        // The leading header-less section writes no header line.
        if (section.hasHeader)
            text += u'[' + section.name + u"]\r\n"_s;
        for (const Line &line : section.lines)
            text += (line.isEntry() ? line.key + u'=' + line.text : line.text) + u"\r\n"_s;
    }
    return text;
}

Document load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A missing file reads as an empty document, so reads give their defaults and the first
        // write creates the file; a file that exists but cannot be opened is an error.
        if (!file.exists())
            return parse({});
        throw LecternError(u"无法读取配置文件："_s + path);
    }
    return parse(Gbk::decode(file.readAll()));
}

void save(const QString &path, const Document &document, bool ownerOnly)
{
    const QByteArray bytes = Gbk::encode(serialise(document));
    QSaveFile file(path);
    // The steps run in order and stop at the first failure: open, restrict permissions when asked,
    // write every byte, then commit; the target file is replaced only by the commit.
    const bool written = file.open(QIODevice::WriteOnly) &&
                         (!ownerOnly || file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) &&
                         file.write(bytes) == bytes.size() && file.commit();
    if (!written)
        throw LecternError(u"无法写入配置文件："_s + path);
}

Section *findSection(Document &document, const QString &name)
{
    for (Section &section : document) {
        // Only the first section with a matching name is found, so reads and WriteString never see
        // a later duplicate header, while EraseSection and DeleteKey act on every copy.
        if (section.hasHeader && sameName(section.name, name))
            return &section;
    }
    return nullptr;
}

Line *findEntry(Section &section, const QString &key)
{
    for (Line &line : section.lines) {
        // The first entry of a key wins; later duplicates stay in the file untouched.
        if (line.isEntry() && sameName(line.key, key))
            return &line;
    }
    return nullptr;
}

// The first entry of each key, as reads see them.
QList<const Line *> visibleEntries(Document &document, const QString &sectionName)
{
    QList<const Line *> entries;
    if (Section *section = findSection(document, sectionName)) {
        for (const Line &line : section->lines) {
            // An entry is kept only when findEntry resolves its key back to this same line, so for
            // lines a=1, A=2, b=3 the result is a=1 and b=3.
            if (line.isEntry() && findEntry(*section, line.key) == &line)
                entries.append(&line);
        }
    }
    return entries;
}

// New keys go below the last non-blank line, so that a blank line before the next
// section stays where it is.
qsizetype insertPosition(const Section &section)
{
    qsizetype position = section.lines.size();
    // Example: lines [x=1, y=2, "", ""] give position 2, so a new key goes after y=2 and before
    // the two blank lines.
    while (position > 0 && section.lines[position - 1].isBlank())
        --position;
    return position;
}

} // namespace

QString TextIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue)
{
    Document document = load(FileName());
    Section *found = findSection(document, section);
    const Line *entry = found ? findEntry(*found, key) : nullptr;
    return entry ? entry->text : defaultValue;
}

void TextIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    QString oneLine = value;
    // Each break character becomes its own space, so a CR LF pair turns into two spaces.
    oneLine.replace(u'\r', u' ').replace(u'\n', u' ');

    Document document = load(FileName());
    Section *target = findSection(document, section);
    // A missing section is appended at the end of the file, holding the new key as its only line.
    if (!target)
        target = &document.emplaceBack(Section {section, true, {}});
    // An existing entry is overwritten in place, keeping its position and the key's spelling as
    // stored in the file.
    if (Line *entry = findEntry(*target, key))
        entry->text = oneLine;
    else
        target->lines.insert(insertPosition(*target), Line {key, oneLine});
    save(FileName(), document, m_ownerOnly);
}

QStringList TextIniFile::ReadSection(const QString &section)
{
    Document document = load(FileName());
    QStringList keys;
    for (const Line *entry : visibleEntries(document, section))
        keys.append(entry->key);
    return keys;
}

QStringList TextIniFile::ReadSections()
{
    QStringList names;
    for (const Section &section : load(FileName())) {
        // Names are deduplicated case-insensitively; the first spelling seen is the one returned.
        if (section.hasHeader && !names.contains(section.name, Qt::CaseInsensitive))
            names.append(section.name);
    }
    return names;
}

QStringList TextIniFile::ReadSectionValues(const QString &section)
{
    Document document = load(FileName());
    QStringList values;
    for (const Line *entry : visibleEntries(document, section))
        values.append(entry->key + u'=' + entry->text);
    return values;
}

void TextIniFile::EraseSection(const QString &section)
{
    Document document = load(FileName());
    // Every section with that name is removed, later duplicates included; nothing is written when
    // none matched, so a missing file stays missing.
    const qsizetype removed = document.removeIf(
        [&](const Section &candidate) { return candidate.hasHeader && sameName(candidate.name, section); });
    if (removed > 0)
        save(FileName(), document, m_ownerOnly);
}

void TextIniFile::DeleteKey(const QString &section, const QString &key)
{
    Document document = load(FileName());
    qsizetype removed = 0;
    for (Section &candidate : document) {
        if (candidate.hasHeader && sameName(candidate.name, section))
            removed +=
                candidate.lines.removeIf([&](const Line &line) { return line.isEntry() && sameName(line.key, key); });
    }
    if (removed > 0)
        save(FileName(), document, m_ownerOnly);
}
