// FileWatcher (inotify on Linux, sizes and times elsewhere) and MapWatcher.
#include "tiled/map_watcher.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "errors.h"

#if defined(__linux__)
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>
// Defined only on Linux; it selects the inotify folder watches in FileWatcher::Impl, and without
// it every file is compared by stamp instead.
#define DURMALT_HAS_INOTIFY 1
#endif
#if defined(__unix__) || defined(__APPLE__)
#include <sys/stat.h>
// Defined on Unix-like systems; it makes file_stamp use stat, which gives the inode and change
// time as well; the other branch reads only std::filesystem's size and write time.
#define DURMALT_HAS_STAT 1
#endif

namespace durmalt::tiled {

namespace fs = std::filesystem;

// Collects the map file, each tileset's source and image, per-tile images and image-layer
// pictures, in that order. Empty paths are skipped, and duplicates are dropped by their lexically
// normal form, keeping the first spelling.
std::vector<fs::path> map_files(const TiledMap& map) {
  std::vector<fs::path> files;
  std::set<fs::path> seen;
  const auto add = [&](const fs::path& file) {
    if (!file.empty() && seen.insert(file.lexically_normal()).second) files.push_back(file);
  };
  add(map.path);
  for (const Tileset& set : map.tilesets) {
    add(set.source);
    if (set.image) add(set.image->source);
    for (const Tile& tile : set.tiles) {
      if (tile.image) add(tile.image->source);
    }
  }
  for (const Layer* layer : map.leaf_layers()) {
    const ImageLayer* picture = layer->image_layer();
    if (picture != nullptr && picture->image) add(picture->image->source);
  }
  return files;
}

// When the file cannot be read, the default stamp comes back with exists left unset. Times are
// seconds times 1e9 plus nanoseconds; for example, 2 s and 5 ns give 2000000005.
FileStamp file_stamp(const fs::path& file) {
  FileStamp s;
#if defined(DURMALT_HAS_STAT)
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return s;
  s.exists = true;
  s.size = static_cast<std::uintmax_t>(st.st_size);
  s.inode = static_cast<std::uintmax_t>(st.st_ino);
#if defined(__APPLE__)
  s.mtime_ns = std::int64_t{st.st_mtimespec.tv_sec} * 1000000000 + st.st_mtimespec.tv_nsec;
  s.ctime_ns = std::int64_t{st.st_ctimespec.tv_sec} * 1000000000 + st.st_ctimespec.tv_nsec;
#else
  s.mtime_ns = std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  s.ctime_ns = std::int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
#endif
#else
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec) return s;
  const auto time = fs::last_write_time(file, ec);
  if (ec) return s;
  s.exists = true;
  s.size = size;
  s.mtime_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
#endif
  return s;
}

namespace {

#if defined(DURMALT_HAS_INOTIFY)
// The one owner of a file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }
  /// Takes `fd`, closing the descriptor held before.
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// What a folder's watch reports: anything that can change what a file of it reads as.
constexpr std::uint32_t kDirEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE |
                                     IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                     IN_MOVE_SELF | IN_ONLYDIR;
#endif

fs::path folder_of(const fs::path& file) {
  const fs::path parent = file.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

}  // namespace

struct FileWatcher::Impl {
  WatchOptions options;
  std::vector<fs::path> files;
  // Files compared by size and time: every file when polling, else those whose folder inotify
  // could not watch.
  std::vector<std::pair<fs::path, FileStamp>> polled;
  Clock::time_point next_poll{};
  bool pending = false;        // a change not reported yet
  bool whole_folders = false;  // any entry of the folders counts
  Clock::time_point last_change{};
#if defined(DURMALT_HAS_INOTIFY)
  UniqueFd fd;
  std::map<int, std::set<std::string>> names;  // a watched folder's files, by watch descriptor

  // Reads every event waiting, without blocking; notes a change to a watched file.
  void drain(Clock::time_point now) {
    if (fd.get() < 0) return;
    // Events are read in place, so the buffer is aligned as an inotify_event.
    alignas(inotify_event) char buffer[8192];
    for (;;) {
      const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      // The descriptor is non-blocking, so an empty queue ends the loop with EAGAIN instead of
      // waiting.
      if (n <= 0) return;  // EAGAIN: nothing more
      for (std::size_t at = 0; at + sizeof(inotify_event) <= static_cast<std::size_t>(n);) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // Each event is followed by len bytes of name, so the next event starts after both.
        at += sizeof(inotify_event) + event->len;
        // An overflow means events were lost, and a self delete or move means the folder's watch
        // is gone, so either counts as a change whatever file it names.
        bool relevant = (event->mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF)) != 0;
        if (!relevant && event->len > 0) {
          const auto it = names.find(event->wd);
          // Events for a watch descriptor not in names are ignored. With whole_folders set, any
          // entry of the folder counts, not just the watched names.
          relevant = it != names.end() && (whole_folders || it->second.count(event->name) > 0);
        }
        if (relevant) {
          pending = true;
          last_change = now;
        }
      }
    }
  }
#endif

  void watch(const std::vector<fs::path>& wanted, bool folders) {
    files = wanted;
    whole_folders = folders;
    polled.clear();
#if defined(DURMALT_HAS_INOTIFY)
    if (fd.get() >= 0) {
      // Draining before the old watches are removed keeps an already-made change pending across
      // the rewatch.
      drain(Clock::now());  // what happened under the old watches still counts
      for (const auto& entry : names) ::inotify_rm_watch(fd.get(), entry.first);
      names.clear();
      for (const fs::path& file : files) {
        // Files in one folder share a descriptor, because inotify returns the existing one for an
        // already watched folder; names gathers each file's name under it.
        const int wd = ::inotify_add_watch(fd.get(), folder_of(file).c_str(), kDirEvents);
        if (wd >= 0) {
          names[wd].insert(file.filename().string());
        } else {
          // A folder that cannot be watched, such as a missing one, falls back to polling just
          // this file's stamp.
          polled.emplace_back(file, file_stamp(file));
        }
      }
      return;
    }
#endif
    // These stamps are the baseline: poll_stamps reports only differences from them.
    for (const fs::path& file : files) polled.emplace_back(file, file_stamp(file));
    if (!whole_folders) return;
    // A folder's time changes when an entry is made, deleted or renamed in it.
    std::set<fs::path> folders_seen;
    for (const fs::path& file : files) {
      const fs::path folder = folder_of(file);
      if (folders_seen.insert(folder).second) polled.emplace_back(folder, file_stamp(folder));
    }
  }

  void poll_stamps(Clock::time_point now) {
    // Stamps are read at most once per poll_interval_ms. next_poll starts at the clock's epoch, so
    // the first call always reads them.
    if (polled.empty() || now < next_poll) return;
    next_poll = now + std::chrono::milliseconds(options.poll_interval_ms);
    for (auto& [file, stamp] : polled) {
      const FileStamp current = file_stamp(file);
      // The new stamp is stored, so one change is reported once.
      if (current == stamp) continue;
      stamp = current;
      pending = true;
      last_change = now;
    }
  }
};

FileWatcher::FileWatcher(WatchOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = options;
#if defined(DURMALT_HAS_INOTIFY)
  // When force_polling is set, or inotify_init1 fails and leaves -1, every file is polled.
  if (!options.force_polling) impl_->fd.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
#endif
}

FileWatcher::~FileWatcher() = default;

void FileWatcher::watch(const std::vector<fs::path>& files, bool whole_folders) {
  impl_->watch(files, whole_folders);
}

const std::vector<fs::path>& FileWatcher::files() const { return impl_->files; }

bool FileWatcher::changed(Clock::time_point now) {
#if defined(DURMALT_HAS_INOTIFY)
  impl_->drain(now);
#endif
  impl_->poll_stamps(now);
  // A change is reported only after settle_ms pass with no newer change. For example, with 200 ms
  // and changes at t=1000 and t=1100, true first comes at t>=1300, so a burst of saves reports
  // once.
  if (!impl_->pending ||
      now - impl_->last_change < std::chrono::milliseconds(impl_->options.settle_ms)) {
    return false;
  }
  impl_->pending = false;
  return true;
}

bool FileWatcher::uses_inotify() const {
#if defined(DURMALT_HAS_INOTIFY)
  return impl_->fd.get() >= 0;
#else
  return false;
#endif
}

MapWatcher::MapWatcher(const TiledMap& map, WatchOptions options)
    : path_(map.path), files_(options) {
  files_.watch(map_files(map));
}

MapReload MapWatcher::poll(FileWatcher::Clock::time_point now) {
  MapReload reload;
  // Nothing is reloaded until the watcher reports a settled change.
  if (!files_.changed(now)) return reload;
  std::string error;
  try {
    reload.map = load_tiled_map(path_);
    reload.status = MapReload::Status::Loaded;
    // The watch list follows the newly loaded map, so added tilesets are watched and dropped ones
    // are forgotten.
    files_.watch(map_files(*reload.map));
    last_error_.clear();
    return reload;
  } catch (const LoadError& e) {
    error = e.what();
  } catch (const std::exception& e) {
    // Any other exception is turned into a LoadError message for the map's path, so both kinds of
    // error read alike and compare alike below.
    error = LoadError(path_.string(), e.what()).what();
  }
  // The file at fault may be one the map did not name before (a new tileset not saved yet).
  files_.watch(files_.files(), true);
  // A failure with the same message as the previous one is returned with the default status. The
  // caller is told again only after a success clears last_error_ or the message changes.
  if (error == last_error_) return reload;  // told already
  last_error_ = error;
  reload.status = MapReload::Status::Failed;
  reload.error = std::move(error);
  return reload;
}

}  // namespace durmalt::tiled
