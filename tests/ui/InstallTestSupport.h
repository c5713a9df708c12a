#pragma once
// Scoped changes to the real per-user state that the install checks read: the installer's
// registry values and environment variables. Each restores what was there before.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "utils/Registry.h"

// Removes "InstallPath" and "UnInstallEp" for the test and puts back the values (data and
// type) that were stored before, or removes what the test wrote.
class ScopedInstallerValues {
public:
    ScopedInstallerValues() {
        for (const wchar_t* name : {Utils::kInstallPathValue, Utils::kUnInstallEpValue}) {
            saved_.push_back(Read(name));
            Delete(name);
        }
    }
    ~ScopedInstallerValues() {
        for (const Saved& value : saved_) {
            Delete(value.name);
            if (value.present) {
                HKEY key = nullptr;
                if (::RegCreateKeyExW(HKEY_CURRENT_USER, Utils::kRegistryKeyPath, 0, nullptr, 0,
                                      KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
                    ::RegSetValueExW(key, value.name, 0, value.type, value.data.data(),
                                     static_cast<DWORD>(value.data.size()));
                    ::RegCloseKey(key);
                }
            }
        }
    }
    ScopedInstallerValues(const ScopedInstallerValues&) = delete;
    ScopedInstallerValues& operator=(const ScopedInstallerValues&) = delete;

    static void Delete(const wchar_t* name) {
        HKEY key = nullptr;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, Utils::kRegistryKeyPath, 0, KEY_SET_VALUE, &key) ==
            ERROR_SUCCESS) {
            ::RegDeleteValueW(key, name);
            ::RegCloseKey(key);
        }
    }

    // The stored text, read without our own reader; nullopt when the value is missing.
    static std::optional<std::wstring> Text(const wchar_t* name) {
        const Saved value = Read(name);
        if (!value.present)
            return std::nullopt;
        return std::wstring(reinterpret_cast<const wchar_t*>(value.data.data()), value.data.size() / 2);
    }

private:
    struct Saved {
        const wchar_t* name = nullptr;
        bool present = false;
        DWORD type = 0;
        std::vector<BYTE> data;
    };

    static Saved Read(const wchar_t* name) {
        Saved value;
        value.name = name;
        HKEY key = nullptr;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, Utils::kRegistryKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return value;
        DWORD bytes = 0;
        if (::RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &bytes) == ERROR_SUCCESS) {
            value.data.resize(bytes);
            value.present = ::RegQueryValueExW(key, name, nullptr, &value.type, value.data.data(), &bytes) ==
                            ERROR_SUCCESS;
            value.data.resize(bytes);
        }
        ::RegCloseKey(key);
        return value;
    }

    std::vector<Saved> saved_;
};

// Sets (or, with nullopt, removes) one environment variable of this process for the test.
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(const wchar_t* name, const std::optional<std::wstring>& value) : name_(name) {
        std::vector<wchar_t> old(32768);
        const DWORD length = ::GetEnvironmentVariableW(name, old.data(), static_cast<DWORD>(old.size()));
        if (length && length < old.size())
            saved_ = std::wstring(old.data(), length);
        ::SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
    }
    ~ScopedEnvironmentVariable() { ::SetEnvironmentVariableW(name_, saved_ ? saved_->c_str() : nullptr); }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    const wchar_t* name_;
    std::optional<std::wstring> saved_;
};

// A key of an INI file as the system reads it; fallback when it is missing.
inline std::wstring ProfileValue(const std::wstring& file, const wchar_t* section, const wchar_t* key,
                                 const wchar_t* fallback = L"<missing>") {
    wchar_t value[1024] = {};
    ::GetPrivateProfileStringW(section, key, fallback, value, 1024, file.c_str());
    return value;
}
