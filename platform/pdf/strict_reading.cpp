#include "platform/pdf/strict_reading.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFLogger.hh>

#include <memory>

namespace pdf {

void ReadStrictlyAndQuietly(QPDF& pdf) {
  const std::shared_ptr<QPDFLogger> logger = QPDFLogger::create();
  logger->setInfo(logger->discard());
  logger->setWarn(logger->discard());
  logger->setError(logger->discard());
  pdf.setLogger(logger);
  pdf.setSuppressWarnings(true);
  pdf.setAttemptRecovery(false);
}

}  // namespace pdf
