#include "host/config_xml.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "host/host_texts.h"
#include "platform/xml/document.h"

namespace brivo::host {
namespace {

// Writes all of bytes to a new owner-only file; false with errno set on failure.
bool WriteNewFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  bool written = ::fchmod(fd, 0600) == 0;
  for (std::size_t done = 0; written && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) done += static_cast<std::size_t>(n);
  }
  written = written && ::fsync(fd) == 0;
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return written;
}

// Whether path reads as every command reads the configuration.
bool ReadsBack(const std::string& path, const std::function<bool(xmlDoc&)>& check) {
  xml::Document platformDoc;
  if (!platformDoc.Load(path)) return false;
  XmlDocPtr doc(xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc || !xmlDocGetRootElement(doc.get())) return false;
  return !check || check(*doc);
}

}  // namespace

std::string XmlAttribute(xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (!value) return {};
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

bool IsXmlElement(xmlNode* node, const char* tag) {
  return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(tag)) == 0;
}

void WriteConfigurationFile(const std::string& file, std::string_view bytes,
                            const std::function<bool(xmlDoc&)>& check) {
  const std::string partial = file + ".part";
  std::error_code ec;
  const auto fail = [&](const std::string& why) {
    std::filesystem::remove(partial, ec);
    throw std::runtime_error(HostText("Host_ConfigNotWritten", {file, why}));
  };
  if (!WriteNewFile(partial, bytes)) fail(SystemReason(errno));
  if (!ReadsBack(partial, check)) fail(HostText("Host_ConfigDidNotReadBack"));
  std::filesystem::rename(partial, file, ec);
  if (ec) fail(SystemReason(ec.value()));
}

}  // namespace brivo::host
