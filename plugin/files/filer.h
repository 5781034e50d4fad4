#pragma once
// The small file layer between the plug-in and the user's files and environment: names from
// outside checked as UTF-8 before they become Strings, files read whole with a bound and
// without blocking, folders resolved as the framework resolves them but without its unbounded
// reads, new files put in place without ever replacing one, and a file replaced whole.

#include <cstddef>
#include <optional>

#include <juce_core/juce_core.h>

namespace tvinne::filer {

// The settings file is shared by every product of the maker; the user-dirs file is a few lines.
inline constexpr juce::int64 kStorstaInstallning = 1024 * 1024;

enum class Lasning {
    Hel,    // read whole
    Saknas, // no file at the name
    Vagrad, // something there, but not a regular file within the bound that could be read whole
};

// Reads f whole into ut when it is a regular file of at most max bytes. Opened without
// blocking, so that a FIFO or a device at the name cannot hold the caller, and checked on the
// open descriptor, so that the file tested is the file read.
Lasning las(const juce::File& f, juce::int64 max, juce::MemoryBlock& ut);

inline bool lasFil(const juce::File& f, juce::int64 max, juce::MemoryBlock& ut)
{
    return las(f, max, ut) == Lasning::Hel;
}

// The user's home: HOME, or the password entry's folder when HOME is unset. File() when that
// is empty or not strict UTF-8, so that nothing is read or written under it.
juce::File hemMapp();

// The user's configuration folder as the framework's XDG lookup resolves it ("XDG_CONFIG_HOME"
// in ~/.config/user-dirs.dirs when it names a folder, else ~/.config), with the file read
// through las: one that is refused counts as missing. File() without a home.
juce::File konfigMapp();

// A name from outside (the environment, a directory entry) as a String, or none when it is
// not strict UTF-8: the framework sizes a String from an unbounded text by one decode and copies
// it by another, and the two part at an overlong sequence.
std::optional<juce::String> namn(const char* text);

// The entries directly inside dir whose names end in slut (case-sensitive, hidden names
// included) and that are not folders by stat (so FIFOs and links that lead nowhere are
// listed), in the order the file system gives them. Names that are not strict UTF-8 are skipped.
juce::Array<juce::File> listaFiler(const juce::File& dir, const char* slut);

// Writes n bytes of data into dir under the first free name of prefix + slut, then prefix(2)
// + slut and on (the framework's numbering), through a temporary file whose name does not end
// in slut. The finished file is put in place with an operation that fails when the name exists,
// and then the next name is taken: an existing file is never replaced, whoever made it.
// Gives the file written, or File() when nothing could be written.
juce::File sparaNy(const juce::File& dir, const juce::String& prefix, const juce::String& slut, const void* data,
                   size_t n);

// Writes all n bytes to the open descriptor, going on after an interrupted or partial write;
// false when the file takes no more (a full disk) or the write fails.
bool skrivHelt(int fd, const void* data, size_t n);

// Puts n bytes of data in f's place: written to a new file in f's folder and flushed to the
// disk, then renamed over f, and the folder flushed after, so that a full disk or a crash leaves
// the old file or the new one whole, never a cut one. A link at f is replaced, not written
// through. False when it could not be done; f is then as it was.
bool ersatt(const juce::File& f, const void* data, size_t n);

} // namespace tvinne::filer
