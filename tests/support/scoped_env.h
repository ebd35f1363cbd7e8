// Test helper: an environment variable set for the lifetime of an object, then put back
// as it was (or removed when it was not set).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/temp_dir.h"

namespace tess::test {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// A home folder of its own for a test that runs the windows: HOME, XDG_CONFIG_HOME
// (HOME/.config) and WINEPREFIX (HOME/no-wine, which does not exist) point into a fresh
// temporary folder for the object's lifetime.
class ScratchHome {
public:
    ScratchHome()
        : m_homeEnv("HOME", m_dir.path().string()),
          m_configEnv("XDG_CONFIG_HOME", (m_dir.path() / ".config").string()),
          m_wineEnv("WINEPREFIX", (m_dir.path() / "no-wine").string()) {}

    const std::filesystem::path& path() const { return m_dir.path(); }
    std::filesystem::path file(std::string_view name) const { return m_dir.file(name); }
    std::string str(std::string_view name) const { return m_dir.str(name); }

private:
    TempDir m_dir;
    ScopedEnv m_homeEnv;
    ScopedEnv m_configEnv;
    ScopedEnv m_wineEnv;
};

}  // namespace tess::test
