/*
 * Reads nodes of the configuration XML and replaces the file in one step under a lock. A writer
 * constructs ConfigurationLock before reading the old content and keeps it until
 * WriteConfigurationFile returns; the write itself takes no lock. New bytes must pass two parses
 * and the caller's check before they replace anything. Failures become std::runtime_error in the
 * host's language.
 */
#include "host/config_xml.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "host/base_directory_check.h"
#include "host/host_texts.h"
#include "platform/fd/file_beside.h"
#include "platform/xml/document.h"

namespace brivo::host {
namespace {

// Whether path reads as every command reads the configuration.
bool ReadsBack(const std::string& path, const std::function<bool(xmlDoc&)>& check) {
  xml::Document platformDoc;
  if (!platformDoc.Load(path)) return false;
  // Parsed a second time because check takes a libxml2 document; XML_PARSE_NONET keeps the parse
  // off the network.
  XmlDocPtr doc(xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc || !xmlDocGetRootElement(doc.get())) return false;
  return !check || check(*doc);
}

}  // namespace

std::string XmlAttribute(xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (!value) return {};
  // xmlGetProp returns an allocated copy, so the text is copied out before xmlFree. An absent
  // attribute and an empty one both give "".
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

bool IsXmlElement(xmlNode* node, const char* tag) {
  return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(tag)) == 0;
}

ConfigurationLock::ConfigurationLock(const std::string& file, bool needed) {
  const std::string lockFile = file + ".lock";
  // O_NOFOLLOW makes a symbolic link at this path fail the open, so no lock lands on the link's
  // target.
  fd_.reset(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
  int error = fd_.valid() ? 0 : errno;
  // A signal can end the blocking flock with EINTR: error stays 0 and the loop waits again.
  // Another errno ends it.
  while (error == 0 && ::flock(fd_.get(), LOCK_EX) != 0) {
    if (errno != EINTR) error = errno;
  }
  if (error == 0) return;
  // Closes a file that was opened but not locked, so a valid fd_ means the lock is held.
  fd_.reset();
  if (!needed) return;
  // A folder that takes no lock file takes no configuration file either.
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as an existing file too.
  const bool hadOne = std::filesystem::exists(std::filesystem::symlink_status(file, ec));
  // Something at the lock's path that is no lock file (a link, another
  // account's file) is what stops the write: it is named.
  const bool lockInTheWay = std::filesystem::exists(std::filesystem::symlink_status(lockFile, ec));
  if (const std::string line = FileSystemLineFor(file, error); !line.empty()) throw std::runtime_error(line);
  const std::string why = lockInTheWay ? lockFile + ": " + SystemReason(error) : SystemReason(error);
  throw std::runtime_error(HostText(hadOne ? "Host_ConfigNotWritten" : "Host_ConfigNotMade", {file, why}));
}

void WriteConfigurationFile(const std::string& file, std::string_view bytes,
                            const std::function<bool(xmlDoc&)>& check) {
  std::error_code ec;
  const bool hadOne = std::filesystem::exists(std::filesystem::symlink_status(file, ec));
  const auto fail = [&](const std::string& why) {
    throw std::runtime_error(HostText(hadOne ? "Host_ConfigNotWritten" : "Host_ConfigNotMade", {file, why}));
  };
  plat::FileBeside beside(file, 0600);
  beside.SetMode(0600);
  const auto failWith = [&](int32_t rc) {
    if (const std::string line = FileSystemLineFor(file, rc); !line.empty()) throw std::runtime_error(line);
    fail(SystemReason(rc));
  };
  if (const int32_t rc = beside.Write(bytes)) failWith(rc);
  // Checked before MoveOver: a throw here leaves the old configuration in place.
  if (!ReadsBack(beside.path(), check)) fail(HostText("Host_ConfigDidNotReadBack"));
  if (const int32_t rc = beside.MoveOver()) failWith(rc);
}

}  // namespace brivo::host
