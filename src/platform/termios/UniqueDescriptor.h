#pragma once
// A POSIX descriptor with one owner, closed once when the owner lets it go: on every path out of
// a function, and when the object that holds it ends. Movable, not copyable. It needs nothing of
// the platform but close(), so the burner emulator uses it too.

#include <unistd.h>
#include <utility>

class UniqueDescriptor
{
public:
    UniqueDescriptor() = default;
    // Takes descriptor over; a negative one (a failed open) holds nothing.
    explicit UniqueDescriptor(int descriptor) : m_Descriptor(descriptor) {}
    ~UniqueDescriptor() { Reset(); }
    UniqueDescriptor(UniqueDescriptor&& other) noexcept : m_Descriptor(other.Release()) {}
    UniqueDescriptor& operator=(UniqueDescriptor&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    UniqueDescriptor(const UniqueDescriptor&) = delete;
    UniqueDescriptor& operator=(const UniqueDescriptor&) = delete;

    int Get() const { return m_Descriptor; }
    bool IsValid() const { return m_Descriptor >= 0; }

    // Closes the descriptor held (if any) and takes descriptor over instead.
    void Reset(int descriptor = -1)
    {
        if (m_Descriptor >= 0)
            ::close(m_Descriptor);
        m_Descriptor = descriptor;
    }

    // Closes now, for a caller that must know: a write's last error may come only with close().
    bool Close() { return IsValid() && ::close(Release()) == 0; }

    // Hands the descriptor to a caller that closes it itself.
    int Release() { return std::exchange(m_Descriptor, -1); }

private:
    int m_Descriptor = -1;
};
