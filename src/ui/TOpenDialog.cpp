/*
 * Turns a filter string into the file types of a modal QFileDialog and keeps the path the user
 * picks. Execute has FilterEntries cut the string into entries and nameFilter put each into Qt's
 * form, then runs the dialog.
 */
#include "ui/TOpenDialog.h"

#include "rtl/Text.h"

#include <QApplication>
#include <QFileDialog>

#include <sstream>

namespace {

// An empty part between two separators is kept, but none is added after a final one: "a||b" gives
// three parts, "a|" gives one and an empty text gives none.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::istringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);)
        parts.push_back(part);
    return parts;
}

// Qt takes the patterns from the parentheses: "Movies" with "*.avi" and "*.mpg" becomes "Movies
// (*.avi *.mpg)".
QString nameFilter(const TOpenDialog::FilterEntry& entry)
{
    QStringList patterns;
    for (const std::string& pattern : entry.patterns) {
        // "*.*" means every file, also one without a dot in its name.
        patterns << (pattern == "*.*" ? QStringLiteral("*") : QString::fromStdString(pattern));
    }
    return QStringLiteral("%1 (%2)").arg(QString::fromStdString(entry.description),
                                         patterns.join(QLatin1Char(' ')));
}

} // namespace

TOpenDialog::TOpenDialog(TComponent* owner) : TComponent(owner) {}

std::vector<TOpenDialog::FilterEntry> TOpenDialog::FilterEntries(const std::string& filter)
{
    std::vector<FilterEntry> entries;
    const std::vector<std::string> parts = split(filter, '|');
    // A description without a pattern list is dropped: "Movies|*.avi|All files" has three parts
    // and gives one entry. Writing the test as i + 1 also keeps it right for no parts, where
    // size() - 1 would wrap round.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        FilterEntry entry{Trim(parts[i]), {}};
        for (const std::string& pattern : split(parts[i + 1], ';')) {
            const std::string trimmed = Trim(pattern);
            if (!trimmed.empty())
                entry.patterns.push_back(trimmed);
        }
        entries.push_back(entry);
    }
    return entries;
}

bool TOpenDialog::Execute()
{
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(m_title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFile would refuse a typed name that names no file.
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!m_initialDir.empty())
        dialog.setDirectory(QString::fromStdString(m_initialDir));
    QStringList filters;
    for (const FilterEntry& entry : FilterEntries(m_filter))
        filters << nameFilter(entry);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // The index counts from 1, so 1 picks filters[0]; an index outside the list, such as 0 or
        // 3 with two entries, falls back to the first.
        dialog.selectNameFilter(filters.value(m_filterIndex - 1, filters.front()));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    m_fileName = dialog.selectedFiles().front().toStdString();
    return true;
}
