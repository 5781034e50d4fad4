#pragma once
// A decimal-comma locale for the tests that run code under one, as a host may set it for its
// own user interface: the system's own when it has one, else the one the build compiled, else
// one compiled here from the sources of Debian's locales package into the test's TMPDIR.

#include <clocale>
#include <cstdlib>
#include <string>

namespace tvtest {

namespace detalj {

inline bool provaKomma()
{
    for (const char* namn : {"de_DE.UTF-8", "de_DE.utf8", "sv_SE.UTF-8", "sv_SE.utf8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_ALL, namn) != nullptr) {
            const std::lconv* l = std::localeconv();
            if (l != nullptr && std::string(l->decimal_point) == ",")
                return true;
        }
    std::setlocale(LC_ALL, "C");
    return false;
}

} // namespace detalj

// Switches the whole process to a decimal-comma UTF-8 locale. When none can be had it leaves
// "C", writes why into varfor and answers false.
inline bool kommaLocale(std::string* varfor = nullptr)
{
    if (detalj::provaKomma())
        return true;
    const char* fore = std::getenv("LOCPATH");
    const std::string gammal = fore != nullptr ? fore : "";
#ifdef TVINNE_LOCPATH
    ::setenv("LOCPATH", TVINNE_LOCPATH, 1);
    if (detalj::provaKomma())
        return true;
#endif
    const char* tmp = std::getenv("TMPDIR");
    const std::string egen = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tvinne-locale";
    const std::string cmd = "mkdir -p '" + egen + "' && localedef -i de_DE -f UTF-8 '" + egen +
                            "/de_DE.UTF-8' > /dev/null 2>&1";
    [[maybe_unused]] const int status = std::system(cmd.c_str()); // warnings give a non-zero status
    ::setenv("LOCPATH", egen.c_str(), 1);
    if (detalj::provaKomma())
        return true;
    if (fore != nullptr)
        ::setenv("LOCPATH", gammal.c_str(), 1);
    else
        ::unsetenv("LOCPATH");
    if (varfor != nullptr)
        *varfor = "no decimal-comma locale: none installed and localedef could not compile de_DE.UTF-8 "
                  "(its sources come with Debian's locales package)";
    return false;
}

} // namespace tvtest
