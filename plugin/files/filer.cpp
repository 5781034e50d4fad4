// The file layer: bounded reads, checked names, the configuration folder, the no-replace save and
// the whole replace.

#include "plugin/files/filer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plugin/state/tillstandstext.h"

using namespace juce;

namespace tvinne::filer {

Lasning las(const File& f, int64 max, MemoryBlock& ut)
{
    const int fd = ::open(f.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? Lasning::Saknas : Lasning::Vagrad;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= max;
    if (ok) {
        ut.setSize(size_t(st.st_size), false);
        size_t fatt = 0;
        while (fatt < ut.getSize()) {
            const ssize_t n = ::read(fd, static_cast<char*>(ut.getData()) + fatt, ut.getSize() - fatt);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            fatt += size_t(n);
        }
        // A file that grew while it was read was not read whole.
        char mer;
        ssize_t n;
        while ((n = ::read(fd, &mer, 1)) < 0 && errno == EINTR) {
        }
        ok = fatt == ut.getSize() && n == 0;
    }
    ::close(fd);
    return ok ? Lasning::Hel : Lasning::Vagrad;
}

std::optional<String> namn(const char* text)
{
    if (text == nullptr || !tillstand::giltigUtf8(text))
        return std::nullopt;
    return String::fromUTF8(text, int(std::strlen(text)));
}

File hemMapp()
{
    const char* hem = std::getenv("HOME");
    // As the framework asks, but with the reentrant call: nav.map's folder is looked up on the
    // host's thread.
    struct passwd pw {};
    struct passwd* hittad = nullptr;
    char buf[4096];
    if (hem == nullptr && ::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &hittad) == 0 && hittad != nullptr)
        hem = pw.pw_dir;
    if (hem == nullptr || *hem == 0)
        return {};
    const auto s = namn(hem);
    return s ? File(*s) : File();
}

File konfigMapp()
{
    const File hem = hemMapp();
    if (hem == File())
        return {};

    // The framework's lookup, line for line, on a text read with a bound.
    StringArray rader;
    MemoryBlock data;
    if (lasFil(hem.getChildFile(".config/user-dirs.dirs"), kStorstaInstallning, data))
        rader.addLines(String::createStringFromData(data.getData(), int(data.getSize())));
    for (const auto& r : rader) {
        const String rad(r.trimStart());
        if (rad.startsWith("XDG_CONFIG_HOME")) {
            const File f(rad.replace("$HOME", hem.getFullPathName())
                             .fromFirstOccurrenceOf("=", false, false)
                             .trim()
                             .unquoted());
            if (f.isDirectory())
                return f;
        }
    }
    return hem.getChildFile(".config");
}

Array<File> listaFiler(const File& dir, const char* slut)
{
    Array<File> ut;
    if (dir == File())
        return ut;
    const std::string bas = dir.getFullPathName().toStdString() + "/";
    DIR* d = ::opendir(bas.c_str());
    if (d == nullptr)
        return ut;
    const size_t slutLangd = std::strlen(slut);
    while (const dirent* e = ::readdir(d)) {
        const size_t n = std::strlen(e->d_name);
        if (n < slutLangd || std::memcmp(e->d_name + n - slutLangd, slut, slutLangd) != 0)
            continue;
        const auto s = namn(e->d_name);
        if (!s)
            continue;
        // Decided as the framework's iterator decides it: stat follows a link, and one that
        // leads nowhere is not a folder.
        const std::string hel = bas + e->d_name;
        struct stat st {};
        if (::stat(hel.c_str(), &st) == 0 && (st.st_mode & S_IFDIR) != 0)
            continue;
        // Not through the child lookup, which reads a leading "~" as a home folder.
        ut.add(File::createFileWithoutCheckingPath(dir.getFullPathName() + "/" + *s));
    }
    ::closedir(d);
    return ut;
}

bool skrivHelt(int fd, const void* data, size_t n)
{
    size_t gjort = 0;
    while (gjort < n) {
        const ssize_t k = ::write(fd, static_cast<const char*>(data) + gjort, n - gjort);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            return false;
        gjort += size_t(k);
    }
    return true;
}

namespace {

// Anything at the name, a link that leads nowhere included.
bool upptagen(const File& f)
{
    struct stat st {};
    return ::lstat(f.getFullPathName().toRawUTF8(), &st) == 0;
}

// The framework's next free child file with numbers in brackets, where a link that leads
// nowhere also takes its name.
File ledigt(const File& dir, const String& forslag, const String& slut)
{
    File f = dir.getChildFile(forslag + slut);
    if (!upptagen(f))
        return f;
    int nummer = 2;
    String prefix = forslag;
    if (prefix.trim().endsWithChar(')')) {
        const int oppen = prefix.lastIndexOfChar('(');
        const int stangd = prefix.lastIndexOfChar(')');
        if (oppen > 0 && stangd > oppen && prefix.substring(oppen + 1, stangd).containsOnly("0123456789")) {
            nummer = prefix.substring(oppen + 1, stangd).getIntValue();
            prefix = prefix.substring(0, oppen);
        }
    }
    do
        f = dir.getChildFile(prefix + "(" + String(nummer++) + ")" + slut);
    while (upptagen(f));
    return f;
}

// Gives the name to its file unless something has it: 0, EEXIST, or another error.
int sattPaPlats(const std::string& fran, const std::string& till)
{
    if (::renameat2(AT_FDCWD, fran.c_str(), AT_FDCWD, till.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a second link fails just as well when the name is taken.
    if (::link(fran.c_str(), till.c_str()) != 0)
        return errno;
    ::unlink(fran.c_str());
    return 0;
}

// A new file in the folder (its path ending in "/") holding the data, on the disk before it
// has a name of its own: put in place first, after a power loss a name could hold an empty or
// partial file. Its path, or empty when it could not be made whole.
std::string tillfallig(const std::string& mapp, const char* slag, const void* data, size_t n)
{
    std::string tmp;
    int fd = -1;
    for (int forsok = 0; forsok < 100 && fd < 0; ++forsok) {
        char namn[48];
        std::snprintf(namn, sizeof namn, ".%s-%d-%016llx.tmp", slag, int(::getpid()),
                      static_cast<unsigned long long>(Random::getSystemRandom().nextInt64()));
        tmp = mapp + namn;
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST)
            return {};
    }
    if (fd < 0)
        return {};
    const bool skrivet = skrivHelt(fd, data, n) && ::fsync(fd) == 0;
    if (!(::close(fd) == 0 && skrivet)) {
        ::unlink(tmp.c_str());
        return {};
    }
    return tmp;
}

// The folder's names on the disk. A file system that cannot flush a folder says EINVAL and
// keeps its names its own way.
bool flushaMapp(const std::string& mapp)
{
    const int d = ::open(mapp.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool flushad = d >= 0 && (::fsync(d) == 0 || errno == EINVAL);
    if (d >= 0)
        ::close(d);
    return flushad;
}

} // namespace

File sparaNy(const File& dir, const String& prefix, const String& slut, const void* data, size_t n)
{
    const std::string bas = dir.getFullPathName().toStdString() + "/";
    const std::string tmp = tillfallig(bas, "spara", data, n);
    if (tmp.empty())
        return {};

    // Each refusal is a name another writer has just taken, so the next lookup moves past it.
    for (int forsok = 0; forsok < 100000; ++forsok) {
        const File f = ledigt(dir, prefix, slut);
        if (f.getParentDirectory() != dir)
            break;
        const std::string namn = f.getFullPathName().toStdString();
        const int fel = sattPaPlats(tmp, namn);
        if (fel == 0) {
            // And the name itself on the disk; failing that, this is no save, and the file it
            // put there goes again.
            if (flushaMapp(bas))
                return f;
            ::unlink(namn.c_str());
            return {};
        }
        if (fel != EEXIST)
            break;
    }
    ::unlink(tmp.c_str());
    return {};
}

bool ersatt(const File& f, const void* data, size_t n)
{
    const File dir = f.getParentDirectory();
    if (f == File() || dir == f)
        return false;
    const std::string mapp = dir.getFullPathName().toStdString() + "/";
    const std::string tmp = tillfallig(mapp, "ersatt", data, n);
    if (tmp.empty())
        return false;
    if (::rename(tmp.c_str(), f.getFullPathName().toRawUTF8()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    // The rename lasts once the folder is on the disk; the file is in place either way.
    flushaMapp(mapp);
    return true;
}

} // namespace tvinne::filer
