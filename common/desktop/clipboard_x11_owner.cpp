#include "common/desktop/clipboard_x11_owner.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <functional>
#include <mutex>

#include "common/desktop/x11_connection.h"

namespace korm::x11 {

// Everything on the connection happens on the owner's thread; other threads
// hand it work through a queue and a wake-up descriptor.
class ClipboardOwner::Impl {
 public:
  explicit Impl(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {
    ::Display* d = connection_->get();
    window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    clipboard_ = connection_->Intern("CLIPBOARD");
    targets_ = connection_->Intern("TARGETS");
    incr_ = connection_->Intern("INCR");
    XFlush(d);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (Valid()) thread_ = std::thread([this] { Run(); });
  }
  ~Impl() {
    if (thread_.joinable()) {
      Post([this] { stop_ = true; });
      thread_.join();
    }
    if (wake_ >= 0) ::close(wake_);
    if (window_ != None) XDestroyWindow(connection_->get(), window_);
  }
  bool Valid() const { return window_ != None && wake_ >= 0; }

  bool Put(Offer offer) {
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> result = done->get_future();
    Post([this, done, offer = std::move(offer)]() mutable { done->set_value(Take(std::move(offer))); });
    return result.get();
  }

 private:
  void Post(std::function<void()> work) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(work));
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
  }

  void Run() {
    ::Display* d = connection_->get();
    while (!stop_) {
      while (!stop_ && XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        Handle(event);
      }
      RunQueued();
      if (stop_) break;
      XFlush(d);
      if (XPending(d) > 0) continue;
      pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {wake_, POLLIN, 0}};
      ::poll(fds, 2, -1);
      if (fds[1].revents & POLLIN) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(wake_, &count, sizeof count);
      }
    }
  }

  void RunQueued() {
    std::deque<std::function<void()>> work;
    {
      std::lock_guard lock(mutex_);
      work.swap(queue_);
    }
    for (auto& w : work) w();
  }

  bool Take(Offer offer) {
    ::Display* d = connection_->get();
    offer_.clear();
    for (auto& [name, bytes] : offer) {
      offer_.emplace_back(connection_->Intern(name.c_str()), std::make_shared<const std::string>(std::move(bytes)));
    }
    const Window owner = offer_.empty() ? None : window_;
    XSetSelectionOwner(d, clipboard_, owner, CurrentTime);
    const bool taken = XGetSelectionOwner(d, clipboard_) == owner;
    if (!taken) offer_.clear();
    return taken;
  }

  void Handle(const XEvent& event) {
    if (event.type == SelectionClear && event.xselectionclear.selection == clipboard_) {
      offer_.clear();
    } else if (event.type == SelectionRequest) {
      Answer(event.xselectionrequest);
    } else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
      Continue(event.xproperty.window, event.xproperty.atom);
    } else if (event.type == DestroyNotify) {
      std::erase_if(transfers_, [&](const Transfer& t) { return t.requestor == event.xdestroywindow.window; });
    }
  }

  // The requestor took the last piece of a transfer in pieces: the next one,
  // or an empty piece after the last.
  void Continue(Window requestor, Atom property) {
    const auto it = std::find_if(transfers_.begin(), transfers_.end(), [&](const Transfer& t) {
      return t.requestor == requestor && t.property == property;
    });
    if (it == transfers_.end()) return;
    ::Display* d = connection_->get();
    const std::size_t piece = std::min(it->bytes->size() - it->sent, PieceBytes());
    XChangeProperty(d, requestor, property, it->type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(it->bytes->data() + it->sent), static_cast<int>(piece));
    it->sent += piece;
    if (piece == 0) {
      transfers_.erase(it);
      const bool more = std::any_of(transfers_.begin(), transfers_.end(),
                                    [&](const Transfer& t) { return t.requestor == requestor; });
      if (!more) XSelectInput(d, requestor, NoEventMask);
    }
  }

  std::size_t PieceBytes() const { return static_cast<std::size_t>(connection_->MaxPropertyBytes()); }

  // Writes the asked target onto the requestor's property and tells it.
  void Answer(const XSelectionRequestEvent& request) {
    ::Display* d = connection_->get();
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = d;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    // Clients of the oldest convention name no property: the target serves.
    const Atom property = request.property == None ? request.target : request.property;

    if (request.selection == clipboard_ && !offer_.empty()) {
      if (request.target == targets_) {
        std::vector<long> atoms{static_cast<long>(targets_)};
        for (const auto& [atom, bytes] : offer_) atoms.push_back(static_cast<long>(atom));
        XChangeProperty(d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
        reply.xselection.property = property;
      } else {
        for (const auto& [atom, bytes] : offer_) {
          if (atom != request.target) continue;
          if (bytes->size() > PieceBytes()) {
            // Too large for one piece: announce a transfer in pieces, which
            // goes on as the requestor deletes the property.
            std::erase_if(transfers_, [&](const Transfer& t) {
              return t.requestor == request.requestor && t.property == property;
            });
            transfers_.push_back(Transfer{request.requestor, property, atom, bytes, 0});
            XSelectInput(d, request.requestor, PropertyChangeMask | StructureNotifyMask);
            const long size = static_cast<long>(std::min<std::size_t>(bytes->size(), LONG_MAX));
            XChangeProperty(d, request.requestor, property, incr_, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&size), 1);
          } else {
            XChangeProperty(d, request.requestor, property, atom, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(bytes->data()), static_cast<int>(bytes->size()));
          }
          reply.xselection.property = property;
          break;
        }
      }
    }
    XSendEvent(d, request.requestor, False, NoEventMask, &reply);
  }

  std::unique_ptr<Connection> connection_;
  Window window_ = None;
  Atom clipboard_ = None;
  Atom targets_ = None;
  Atom incr_ = None;
  int wake_ = -1;
  bool stop_ = false;  // owner's thread only
  // Shared with the transfers in pieces, which finish even when the
  // clipboard has been taken since.
  std::vector<std::pair<Atom, std::shared_ptr<const std::string>>> offer_;  // owner's thread only
  struct Transfer {
    Window requestor;
    Atom property;
    Atom type;
    std::shared_ptr<const std::string> bytes;
    std::size_t sent;
  };
  std::vector<Transfer> transfers_;  // owner's thread only
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  std::thread thread_;
};

ClipboardOwner::ClipboardOwner(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ClipboardOwner::~ClipboardOwner() = default;

ClipboardOwner* ClipboardOwner::Instance() {
  static std::mutex mutex;
  static std::unique_ptr<ClipboardOwner> instance;
  std::lock_guard lock(mutex);
  if (!instance) {
    auto connection = Connection::Open();
    if (!connection) return nullptr;
    auto impl = std::make_unique<Impl>(std::move(connection));
    if (!impl->Valid()) return nullptr;
    instance.reset(new ClipboardOwner(std::move(impl)));
  }
  return instance.get();
}

bool ClipboardOwner::Put(Offer offer) { return impl_->Put(std::move(offer)); }

}  // namespace korm::x11
