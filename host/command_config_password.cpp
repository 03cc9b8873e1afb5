// brivo config set-password: stores a database password, enciphered, in the
// configuration file. The password is read from standard input only, so it
// never shows in a process list, a shell history or a log.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "common/blowfish.h"
#include "common/common_main.h"
#include "host/base_directory.h"
#include "host/config_xml.h"
#include "host/command_list.h"
#include "host/data_session.h"
#include "host/help_reference.h"
#include "host/host_texts.h"
#include "host/options.h"
#include "host/terminal_echo.h"
#include "platform/text/utf16.h"

namespace brivo::host {
namespace {

// Far above any database's own limit; an enciphered password many times
// longer would pass what the configuration's reader takes in one value.
constexpr std::size_t kPasswordBound = 1024;

xmlNode* FindChild(xmlNode* parent, const char* tag, const std::string& name) {
  for (xmlNode* child = parent->children; child; child = child->next)
    if (IsXmlElement(child, tag) && XmlAttribute(child, "name") == name) return child;
  return nullptr;
}

XmlDocPtr LoadConfig(const std::string& file) {
  XmlDocPtr doc(xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET));
  if (!doc) throw std::runtime_error(HostText("Host_ConfigUnreadable", {file}));
  return doc;
}

xmlNode* FindDatabase(xmlDoc& doc, const std::string& file, const std::string& database) {
  xmlNode* root = xmlDocGetRootElement(&doc);
  xmlNode* element = root ? FindChild(root, "database", database) : nullptr;
  if (!element) throw std::runtime_error(HostText("Host_NoDatabaseInConfig", {database, file}));
  return element;
}

void SetPassword(xmlNode* element, const std::string& enciphered) {
  const auto* value = reinterpret_cast<const xmlChar*>(enciphered.c_str());
  if (xmlNode* parameter = FindChild(element, "parameter", "password")) {
    xmlSetProp(parameter, reinterpret_cast<const xmlChar*>("value"), value);
    return;
  }
  xmlNode* added = xmlNewDocNode(element->doc, nullptr, reinterpret_cast<const xmlChar*>("parameter"), nullptr);
  xmlSetProp(added, reinterpret_cast<const xmlChar*>("name"), reinterpret_cast<const xmlChar*>("password"));
  xmlSetProp(added, reinterpret_cast<const xmlChar*>("value"), value);
  // Indented like the element's first parameter, before the closing tag's blanks.
  xmlNode* first = element->children;
  xmlNode* last = element->last;
  if (first && first->type == XML_TEXT_NODE && last && last->type == XML_TEXT_NODE && first != last) {
    xmlAddPrevSibling(last, added);
    xmlAddPrevSibling(added, xmlNewDocText(element->doc, first->content));
  } else {
    xmlAddChild(element, added);
  }
}

// The document as its file's bytes, in UTF-8.
std::string DocumentText(xmlDoc& doc) {
  xmlChar* text = nullptr;
  int size = 0;
  xmlDocDumpMemoryEnc(&doc, &text, &size, "UTF-8");
  if (!text) throw std::runtime_error(HostText("Host_ConfigNotSerialized"));
  std::string bytes(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
  xmlFree(text);
  return bytes;
}

}  // namespace

int RunConfigSetPassword(const Args& args, std::ostream& out, std::ostream& err) {
  const Options options(args, {.valued = {"database"}, .flags = {}});
  if (options.Help()) {
    out << "Usage: brivo config set-password [--database NAME] [--base DIR]\n"
           "Reads a password from standard input (one line, not echoed) and stores it\n"
           "enciphered under the key KORM_CIPHER_KEY as the password of the database\n"
           "NAME (default \"Default\") in Config/Brivo.xml; at most 1024 characters. The\n"
           "file is replaced only once the new one reads back with the password.\n";
    out << HelpReference("config set-password");
    return 0;
  }
  const std::string base = options.BaseDirectory();
  RequireBaseDirectory(base);
  HostLanguageFor(base);
  const std::string database = options.Value("database").value_or("Default");
  const std::string file =
      (std::filesystem::path(base) / "Config" / (std::string(kAppName) + ".xml")).string();
  // Refused before the password is asked for.
  FindDatabase(*LoadConfig(file), file, database);
  std::string password = ReadHiddenLine(err, HostText("Host_PasswordPrompt")).value_or("");
  if (!password.empty() && password.back() == '\r') password.pop_back();
  if (password.empty()) throw std::runtime_error(HostText("Host_NoPasswordOnInput"));
  if (const std::size_t length = text::Utf16Length(password); length > kPasswordBound) {
    throw std::runtime_error(
        HostText("Host_PasswordTooLong", {std::to_string(length), std::to_string(kPasswordBound)}));
  }

  if (const char* key = std::getenv("KORM_CIPHER_KEY"); !key || !*key) {
    err << HostText("Host_WarningSays", {"config set-password", HostText("Host_DefaultCipherKey")}) << "\n";
  }
  korm::clsBlowfish cipher;
  cipher.SetHexKey(korm::CipherKeyHex());
  const std::string enciphered = cipher.EncodeCBCToHex(password);
  // Read, changed and written under the lock: another writer's change
  // (another database's password) is never lost.
  const ConfigurationLock configLock(file);
  const auto doc = LoadConfig(file);
  SetPassword(FindDatabase(*doc, file, database), enciphered);
  // Stored only when the file reads back with this very password.
  WriteConfigurationFile(file, DocumentText(*doc), [&](xmlDoc& written) {
    xmlNode* root = xmlDocGetRootElement(&written);
    xmlNode* stored = root ? FindChild(root, "database", database) : nullptr;
    xmlNode* parameter = stored ? FindChild(stored, "parameter", "password") : nullptr;
    return parameter && XmlAttribute(parameter, "value") == enciphered;
  });
  out << HostText("Host_PasswordStored", {database, file}) << "\n";
  return 0;
}

}  // namespace brivo::host
