#pragma once
// A stand-in for the song-section publisher of the sibling plug-ins: it maps "nav.map" as a
// writer would and publishes a record the way the follower expects, the sequence changed
// before and after every update and the time stamp the writer's wall clock.

#include <cstdint>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tvtest {

class NavSkrivare {
public:
    // Opens (or creates) the file and makes it the 136-byte record with the magic.
    explicit NavSkrivare(const std::string& sokvag)
    {
        fd_ = ::open(sokvag.c_str(), O_RDWR | O_CREAT, 0644);
        if (fd_ < 0 || ::ftruncate(fd_, 136) != 0)
            return;
        void* p = ::mmap(nullptr, 136, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        if (p == MAP_FAILED)
            return;
        rec_ = static_cast<uint8_t*>(p);
        huvud();
    }
    ~NavSkrivare()
    {
        if (rec_ != nullptr)
            ::munmap(rec_, 136);
        if (fd_ >= 0)
            ::close(fd_);
    }
    NavSkrivare(const NavSkrivare&) = delete;
    NavSkrivare& operator=(const NavSkrivare&) = delete;

    bool ok() const { return rec_ != nullptr; }

    // The magic and version 1.
    void huvud()
    {
        skriv32(0, 0x4E415631u);
        skriv32(4, 1);
    }

    struct Post {
        int32_t sektion = 1;
        float niva = 0.5f;
        int64_t stampel = 0;
        int32_t falt40 = 1;
        int32_t falt104 = 7;
        float varde116 = 0.25f;
    };

    void publicera(const Post& p)
    {
        borja();
        skriv64(16, uint64_t(p.stampel));
        skriv32(40, uint32_t(p.falt40));
        skriv32(104, uint32_t(p.falt104));
        skriv32(108, uint32_t(p.sektion));
        skrivF(112, p.niva);
        skrivF(116, p.varde116);
        avsluta();
    }

    // The two halves of an update, for a reader that comes in between.
    void borja() { skriv64(8, ++sekvens_); }
    void avsluta() { skriv64(8, ++sekvens_); }

    void skriv32(int pos, uint32_t v) { lagra(pos, &v, 4); }
    void skriv64(int pos, uint64_t v) { lagra(pos, &v, 8); }
    void skrivF(int pos, float v) { lagra(pos, &v, 4); }

    // Shrinks or grows the file under every reader that holds it.
    bool storlek(off_t n) { return ::ftruncate(fd_, n) == 0; }

private:
    void lagra(int pos, const void* v, size_t n)
    {
        std::memcpy(rec_ + pos, v, n); // little-endian host
        __atomic_thread_fence(__ATOMIC_SEQ_CST);
    }

    int fd_ = -1;
    uint8_t* rec_ = nullptr;
    uint64_t sekvens_ = 0;
};

} // namespace tvtest
