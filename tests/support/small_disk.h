// Test helper: a real file system that runs out of space. A tmpfs of a few kilobytes is
// mounted on a fresh folder, then filled up as a test needs. Mounting needs root with the
// right to mount (CI's container has it); without it mounted() is false and reason() says
// why, for the test to skip.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace tess::test {

class SmallDisk {
public:
    explicit SmallDisk(std::size_t bytes);
    ~SmallDisk();  // unmounts and removes the folder
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& reason() const { return m_reason; }
    const std::filesystem::path& path() const { return m_path; }
    std::string str(const std::string& name) const { return (m_path / name).string(); }

    // Fills the free space with one file ("filler") until no more than `leave` bytes stay
    // free. Throws std::runtime_error when it cannot.
    void fill(std::size_t leave = 0);
    // The bytes still free.
    std::size_t freeBytes() const;

private:
    std::filesystem::path m_path;
    bool m_mounted = false;
    std::string m_reason;
};

}  // namespace tess::test
