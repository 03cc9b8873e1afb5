#include "platform/pdf/render.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/image/image_error.h"
#include "platform/pdf/pdf_error.h"

namespace pdf::detail {

namespace {

constexpr char kSource[] = "PdfToolkit.RenderPageToFile";

void DropPopplerMessage(const std::string&, void*) {}

// Once per process: poppler's messages never reach the standard streams.
void QuietPoppler() {
  static std::once_flag once;
  std::call_once(once, [] { poppler::set_debug_error_function(DropPopplerMessage, nullptr); });
}

}  // namespace

img::Bitmap RenderPage(PoDoFo::PdfMemDocument& doc, int index, double dpi) {
  QuietPoppler();
  // poppler reads the document as PoDoFo would save it, crop box included.
  PoDoFo::PdfRefCountedBuffer buffer;
  PoDoFo::PdfOutputDevice device(&buffer);
  doc.Write(&device);
  if (device.GetLength() > static_cast<std::size_t>(INT32_MAX)) {
    com::Raise(kErrPdfOperation, kSource, "The document is too large to render");
  }
  std::unique_ptr<poppler::document> document(
      poppler::document::load_from_raw_data(buffer.GetBuffer(), static_cast<int>(device.GetLength())));
  if (!document || document->is_locked()) {
    com::Raise(kErrPdfOperation, kSource, "The renderer cannot read the document");
  }
  if (index < 0 || index >= document->pages()) com::Raise(com::kErrSubscriptOutOfRange, kSource, "No such page");
  std::unique_ptr<poppler::page> page(document->create_page(index));
  if (!page) com::Raise(kErrPdfOperation, kSource, "The renderer cannot read the page");
  const poppler::rectf box = page->page_rect(poppler::crop_box);
  img::CheckDimensions(kSource, "rendered", std::llround(box.width() * dpi / 72.0),
                       std::llround(box.height() * dpi / 72.0));
  poppler::page_renderer renderer;
  renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
  renderer.set_image_format(poppler::image::format_bgr24);
  const poppler::image rendered = renderer.render_page(page.get(), dpi, dpi);
  if (!rendered.is_valid() || rendered.width() <= 0 || rendered.height() <= 0) {
    com::Raise(kErrPdfOperation, kSource, "The page could not be rendered");
  }
  img::Bitmap out = img::Bitmap::Create(rendered.width(), rendered.height(), 3);
  out.dpiX = dpi;
  out.dpiY = dpi;
  const char* data = rendered.const_data();
  for (int y = 0; y < out.height; ++y) {
    const auto* src =
        reinterpret_cast<const uint8_t*>(data) + static_cast<std::ptrdiff_t>(rendered.bytes_per_row()) * y;
    uint8_t* dst = out.Row(y);
    for (int x = 0; x < out.width; ++x) {
      dst[3 * x + 0] = src[3 * x + 2];
      dst[3 * x + 1] = src[3 * x + 1];
      dst[3 * x + 2] = src[3 * x + 0];
    }
  }
  return out;
}

}  // namespace pdf::detail
