#pragma once
// The process-wide logger written to a file of the test run, so that tests can read what a
// failure left in the log.
#include "foundation/Logger.h"
#include "tests/support/TestSupport.h"

#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

class LogCapture {
public:
    // Configures the logger once per process (it keeps only the first configuration).
    static const std::wstring& Path()
    {
        static const std::wstring path = Configure();
        return path;
    }

    LogCapture() : m_mark(Content().size()) {}

    // What was logged since this capture was made.
    std::string Text() const
    {
        const std::string all = Content();
        return all.size() > m_mark ? all.substr(m_mark) : std::string();
    }

    static size_t Count(const std::string& text, const std::string& part)
    {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++count;
        return count;
    }

private:
    static std::wstring Configure()
    {
        testsupport::ComApartment com; // the configuration is parsed with MSXML
        const std::wstring path = testsupport::MakeTempFolder(L"dtmbase-log") + L"\\log.txt";
        GetLogger()->Configure(
            (L"<Configuration outFile='" + path + L"' logLevel='LOG_LEVEL_TRACE' truncate='1' />").c_str());
        return path;
    }

    static std::string Content()
    {
        std::ifstream in(Path().c_str(), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }

    size_t m_mark;
};

} // namespace testsupport
