// Writing the capture's file image to disk.

#include "plugin/block/capture.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include <juce_core/juce_core.h>

#include "plugin/files/filer.h"

bool Capture::write(const juce::File& file, double bpm) const
{
    std::vector<uint8_t> bytes;
    if (!bild(bpm, bytes))
        return false;

    {
        juce::FileOutputStream ut(file, 16384);
        if (ut.failedToOpen())
            return false;
        if (!ut.setPosition(0) || ut.truncate().failed())
            return false;
        if (!ut.write(bytes.data(), bytes.size()))
            return false;
        ut.flush();
        if (ut.getStatus().failed())
            return false;
    }
    // A short write (a full disk) leaves no error status behind; the size tells.
    return file.getSize() == juce::int64(bytes.size());
}

bool Capture::writeNew(const juce::File& file, double bpm, bool& taken) const
{
    taken = false;
    std::vector<uint8_t> bytes;
    if (!bild(bpm, bytes))
        return false;

    // The framework's stream opens an existing name and follows a link there; in a shared
    // temporary folder that name may have been planted by another user.
    const int fd = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0644);
    if (fd < 0) {
        taken = errno == EEXIST;
        return false;
    }
    const bool skrivet = tvinne::filer::skrivHelt(fd, bytes.data(), bytes.size());
    const bool stangd = ::close(fd) == 0;
    if (skrivet && stangd)
        return true;
    // The name is ours (created exclusively above): a cut file would only be dragged by mistake.
    ::unlink(file.getFullPathName().toRawUTF8());
    return false;
}
