#pragma once
// A site adapter for tests, as a base to override what a test needs:
// the lifecycle members do nothing and every work member goes through one
// hook, Work, which by default lets the case go on.

#include <cstdint>
#include <string>

#include "engine/controller/site_server.h"

namespace testsupport {

class StubSiteServer : public brivo::clsSiteServer {
 public:
  int32_t Init(apt::Proxy, const std::string&, const std::string&, const std::string&, const std::string&,
               const std::string&, const std::string&, const std::string&) override {
    return 0;
  }
  void SetProxy(const std::string&, const std::string&) override {}
  void ChangeLanguage(const std::string&) override {}
  void BeginWork(int32_t, const std::string&, int32_t, apt::Proxy) override {}
  void DoWork() override {}
  bool DownBasicInf(int32_t bit) override { return Work(bit); }
  bool DownAbstractPic(int32_t bit) override { return Work(bit); }
  bool DownLawStatus(int32_t bit) override { return Work(bit); }
  bool DownPatentFamily(int32_t bit) override { return Work(bit); }
  bool DownDownPatentCiting(int32_t bit) override { return Work(bit); }
  bool DownDoc(int32_t bit) override { return Work(bit); }
  bool DownDocFrontPage(int32_t bit) override { return Work(bit); }

 protected:
  virtual bool Work(int32_t /*bit*/) { return true; }
};

}  // namespace testsupport
