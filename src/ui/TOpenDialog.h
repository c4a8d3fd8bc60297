#pragma once

#include "ui/TComponent.h"

#include <string>
#include <vector>

// The file-open dialog (Qt's own, the same on every desktop).
class TOpenDialog : public TComponent {
public:
    // One entry of the file-type list: "Movies" with "*.avi", "*.mpg"...
    struct FilterEntry {
        std::string description;
        std::vector<std::string> patterns;
    };

    explicit TOpenDialog(TComponent* owner);

    // Descriptions and pattern lists alternating, separated by "|"; the
    // patterns of one entry separated by ";":
    // "Movies|*.avi; *.mpg|All files|*.*".
    std::string Filter() const { return m_filter; }
    void SetFilter(const std::string& value) { m_filter = value; }
    // The entry selected when the dialog opens, counted from 1.
    int FilterIndex() const { return m_filterIndex; }
    void SetFilterIndex(int value) { m_filterIndex = value; }
    std::string InitialDir() const { return m_initialDir; }
    void SetInitialDir(const std::string& value) { m_initialDir = value; }
    std::string Title() const { return m_title; }
    void SetTitle(const std::string& value) { m_title = value; }
    // The full path chosen by the last Execute that returned true.
    std::string FileName() const { return m_fileName; }
    void SetFileName(const std::string& value) { m_fileName = value; }

    // Shows the dialog modally; true when the user chose a file, false when
    // the dialog was cancelled. A typed name that names no file is accepted
    // as it stands.
    bool Execute();

    // The entries of Filter, as the dialog lists them.
    static std::vector<FilterEntry> FilterEntries(const std::string& filter);

private:
    std::string m_filter;
    int m_filterIndex = 1;
    std::string m_initialDir;
    std::string m_title;
    std::string m_fileName;
};
