#include "tests/media/encrypted_copies.h"

#include <stdexcept>

#include "tests/media/media_fixtures.h"

namespace mediatest {

std::vector<Encryption> Encryptions() {
  return {
      {"unencrypted", ""},
      {"RC4 40", "--allow-weak-crypto --encrypt '' owner 40 --"},
      {"RC4 128", "--allow-weak-crypto --encrypt '' owner 128 --use-aes=n --"},
      {"AES 128", "--encrypt '' owner 128 --use-aes=y --"},
      {"AES 256", "--encrypt '' owner 256 --"},
      {"AES 256, objects in object streams", "--object-streams=generate --encrypt '' owner 256 --"},
      {"AES 128, linearized", "--linearize --encrypt '' owner 128 --use-aes=y --"},
  };
}

std::string Encrypted(const std::string& pdf, const Encryption& encryption, const testsupport::TempDir& dir) {
  if (std::string(encryption.qpdfOptions).empty()) return pdf;
  const std::string plain = dir.Write("plain.pdf", pdf);
  const std::string encrypted = dir / "encrypted.pdf";
  // The data is kept as it is, cut or not: qpdf only encrypts it.
  const CommandResult r = Run("qpdf --stream-data=preserve " + std::string(encryption.qpdfOptions) + " " +
                              Quote(plain) + " " + Quote(encrypted));
  if (r.status != 0) throw std::runtime_error("qpdf --encrypt: " + r.output);
  return testsupport::ReadFileBytes(encrypted);
}

}  // namespace mediatest
