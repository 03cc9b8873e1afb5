#include "common/desktop/registry_xdg.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "common/write_file_new.h"

extern char** environ;

namespace korm {
namespace {

namespace fs = std::filesystem;

fs::path XdgDir(const char* variable, const char* fallback) {
  if (const char* value = std::getenv(variable); value && *value == '/') return value;
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/") / fallback;
}

std::string SafeName(const std::string& className) {
  std::string name;
  for (char c : className) {
    const bool keep = std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-';
    name += keep ? c : '-';
  }
  if (name.empty() || name.front() == '.' || name.front() == '-') return {};
  return name;
}

bool HasControl(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20) return true;
  }
  return false;
}

// The menu text without its keyboard-mnemonic marks ("&Open" -> "Open").
std::string MenuLabel(const std::string& text) {
  std::string label;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    label += text[i];
  }
  return label;
}

// A desktop entry string value: backslashes and line breaks escaped.
std::string EntryValue(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

// The program as one quoted argument of an Exec line.
std::string ExecProgram(const std::string& path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return EntryValue(quoted + "\"");
}

std::string XmlText(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Files others read (the desktop and its tools), made anew each time.
constexpr mode_t kSharedFileMode = 0644;

bool WriteAtomically(const fs::path& file, const std::string& content, mode_t mode = kSharedFileMode) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  return WriteFileNew(file, content, mode);
}

// Runs a program with its arguments (no shell) and waits for it; true when it exits with 0.
bool RunQuietly(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Sets key=value in one section of an ini-style list, keeping everything else.
std::string WithEntry(const std::string& text, const std::string& section, const std::string& key,
                      const std::string& value) {
  std::istringstream in(text);
  std::string out;
  std::string line;
  bool inSection = false;
  bool done = false;
  const auto finishSection = [&] {
    if (inSection && !done) {
      out += key + "=" + value + "\n";
      done = true;
    }
  };
  while (std::getline(in, line)) {
    if (line.starts_with('[')) {
      finishSection();
      inSection = line == "[" + section + "]";
    } else if (inSection && line.starts_with(key + "=")) {
      if (!done) out += key + "=" + value + "\n";
      done = true;
      continue;
    }
    out += line + "\n";
  }
  finishSection();
  if (!done) {
    if (!out.empty() && !out.ends_with("\n\n")) out += "\n";
    out += "[" + section + "]\n" + key + "=" + value + "\n";
  }
  return out;
}

}  // namespace

std::string XdgMimeType(const std::string& className) {
  std::string name = SafeName(className);
  if (name.empty()) return {};
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return "application/x-" + name;
}

std::string XdgDesktopFileName(const std::string& className) {
  const std::string name = SafeName(className);
  return name.empty() ? std::string() : name + ".desktop";
}

bool WriteXdgAssociation(const XdgAssociation& a) {
  const std::string mime = XdgMimeType(a.className);
  const std::string desktopFile = XdgDesktopFileName(a.className);
  if (mime.empty() || a.extension.empty() || HasControl(a.exePath) || HasControl(a.extension) ||
      a.extension.find_first_of("/*?[]") != std::string::npos) {
    return false;
  }
  const fs::path data = XdgDir("XDG_DATA_HOME", ".local/share");
  const fs::path config = XdgDir("XDG_CONFIG_HOME", ".config");

  const std::string package = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                              "  <mime-type type=\"" + mime + "\">\n"
                              "    <comment>" + XmlText(a.description) + "</comment>\n"
                              "    <glob pattern=\"*." + XmlText(a.extension) + "\"/>\n"
                              "  </mime-type>\n"
                              "</mime-info>\n";
  bool ok = WriteAtomically(data / "mime" / "packages" / (SafeName(a.className) + ".xml"), package);
  // Without the tool the package is still found by the next update.
  RunQuietly({"update-mime-database", (data / "mime").string()});

  const std::string program = ExecProgram(a.exePath);
  std::string entry = "[Desktop Entry]\nType=Application\nName=" +
                      EntryValue(a.description.empty() ? a.className : a.description) +
                      "\nExec=" + program + " %f\nMimeType=" + mime + ";\nNoDisplay=true\n";
  if (!a.verbs.empty()) {
    entry += "Actions=";
    for (const XdgVerb& v : a.verbs) entry += v.id + ";";
    entry += "\n";
  }
  for (const XdgVerb& v : a.verbs) {
    entry += "\n[Desktop Action " + v.id + "]\nName=" + EntryValue(MenuLabel(v.menuText)) + "\nExec=" + program +
             " " + v.option + " %f\n";
  }
  ok = WriteAtomically(data / "applications" / desktopFile, entry) && ok;

  // The list is the user's: only a regular file is read and replaced, with
  // its own permissions; a link or anything else there is left as it is.
  const fs::path list = config / "mimeapps.list";
  const RegularFileText current = ReadRegularFile(list);
  if (current.state == RegularFileText::State::kRefused) return false;
  std::string text = WithEntry(current.text, "Default Applications", mime, desktopFile);
  text = WithEntry(text, "Added Associations", mime, desktopFile + ";");
  const mode_t mode = current.state == RegularFileText::State::kRead ? current.mode : kSharedFileMode;
  return WriteAtomically(list, text, mode) && ok;
}

}  // namespace korm
