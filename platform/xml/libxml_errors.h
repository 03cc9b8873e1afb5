#pragma once
// The calling thread's libxml2 error handlers, set while one of these lives
// and given back after. A few errors bypass a parser's own options (and
// memory that runs out goes to the generic handler whatever they say); the
// thread's defaults would print them.

#include <libxml/xmlerror.h>

namespace xml {

class ScopedStructuredErrors {
 public:
  ScopedStructuredErrors(void* context, xmlStructuredErrorFunc handler)
      : saved_handler_(xmlStructuredError), saved_context_(xmlStructuredErrorContext) {
    xmlSetStructuredErrorFunc(context, handler);
  }
  ~ScopedStructuredErrors() { xmlSetStructuredErrorFunc(saved_context_, saved_handler_); }
  ScopedStructuredErrors(const ScopedStructuredErrors&) = delete;
  ScopedStructuredErrors& operator=(const ScopedStructuredErrors&) = delete;

 private:
  xmlStructuredErrorFunc saved_handler_;
  void* saved_context_;
};

class ScopedGenericErrors {
 public:
  ScopedGenericErrors(void* context, xmlGenericErrorFunc handler)
      : saved_handler_(xmlGenericError), saved_context_(xmlGenericErrorContext) {
    xmlSetGenericErrorFunc(context, handler);
  }
  ~ScopedGenericErrors() { xmlSetGenericErrorFunc(saved_context_, saved_handler_); }
  ScopedGenericErrors(const ScopedGenericErrors&) = delete;
  ScopedGenericErrors& operator=(const ScopedGenericErrors&) = delete;

 private:
  xmlGenericErrorFunc saved_handler_;
  void* saved_context_;
};

}  // namespace xml
