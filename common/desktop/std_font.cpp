#include "common/desktop/std_font.h"

#include "platform/com/change_type.h"
#include "platform/text/utf16.h"

namespace korm {

com::Variant StdFont::GetProperty(std::string_view name) {
  if (text::EqualsIgnoreCase(name, "Name")) return Name;
  if (text::EqualsIgnoreCase(name, "Size")) return Size;
  if (text::EqualsIgnoreCase(name, "Charset")) return Charset;
  if (text::EqualsIgnoreCase(name, "Bold")) return Bold;
  if (text::EqualsIgnoreCase(name, "Italic")) return Italic;
  if (text::EqualsIgnoreCase(name, "Underline")) return Underline;
  if (text::EqualsIgnoreCase(name, "Strikethrough")) return Strikethrough;
  return Object::GetProperty(name);
}

void StdFont::SetProperty(std::string_view name, const com::Variant& value) {
  if (text::EqualsIgnoreCase(name, "Name")) Name = value.ToString();
  else if (text::EqualsIgnoreCase(name, "Size")) Size = value.ToDouble();
  else if (text::EqualsIgnoreCase(name, "Charset")) Charset = *com::ChangeType(value, com::VarType::Integer).Get<int16_t>();
  else if (text::EqualsIgnoreCase(name, "Bold")) Bold = value.ToBool();
  else if (text::EqualsIgnoreCase(name, "Italic")) Italic = value.ToBool();
  else if (text::EqualsIgnoreCase(name, "Underline")) Underline = value.ToBool();
  else if (text::EqualsIgnoreCase(name, "Strikethrough")) Strikethrough = value.ToBool();
  else Object::SetProperty(name, value);
}

}  // namespace korm
