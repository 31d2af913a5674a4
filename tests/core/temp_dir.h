// A temporary directory for tests that write files, removed with everything in it, and scopes
// in which a folder is the current one or an environment variable has a value of its own.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class temp_dir {
  public:
    temp_dir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvale-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        path_ = mkdtemp(name.data());
    }
    ~temp_dir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    temp_dir(const temp_dir &) = delete;
    temp_dir &operator=(const temp_dir &) = delete;

    std::string path(const std::string &name) const { return (path_ / name).string(); }

    void write(const std::string &name, const std::vector<uint8_t> &bytes) const {
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    void write_text(const std::string &name, const std::string &text) const {
        std::ofstream out(path(name), std::ios::binary);
        out << text;
    }
    std::vector<uint8_t> read(const std::string &name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string &name) const { return std::filesystem::exists(path(name)); }

  private:
    std::filesystem::path path_;
};

// Makes a folder the current one for the scope of a test (the program's files start there).
class in_folder {
  public:
    explicit in_folder(const std::string &folder) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~in_folder() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }
    in_folder(const in_folder &) = delete;
    in_folder &operator=(const in_folder &) = delete;

  private:
    std::filesystem::path previous_;
};

// An environment variable set (or unset, for null) for the scope of a test.
class scoped_env {
  public:
    scoped_env(const char *name, const char *value) : name_(name) {
        const char *old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~scoped_env() {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    scoped_env(const scoped_env &) = delete;
    scoped_env &operator=(const scoped_env &) = delete;

  private:
    std::string name_, old_;
    bool had_;
};
