// Following a Tiled map's files on disk, so that a game shows a map as soon as it is saved.
// Linux only learns of changes from inotify; other systems compare the files' sizes and times now
// and then. Not part of the browser build, where files never change.
#pragma once

#include <durmalt/config.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tiled_map.h"

namespace durmalt::tiled {

/// Every file that loading `map` read or checked: map.path, the external tileset files, the
/// images of its tilesets and tiles, and its image layers' pictures; each once, in the order the
/// map names them (the image layers' after the tilesets').
DURMALT_CORE_API std::vector<std::filesystem::path> map_files(const TiledMap& map);

/// What tells two versions of a file apart without reading it: a save changes at least one of
/// these (a rename over the file its identity, a rewrite its times and usually its size).
struct DURMALT_CORE_API FileStamp {
  bool exists = false;        ///< false when the file cannot be looked at (then all else is 0)
  std::uintmax_t size = 0;    ///< bytes
  std::int64_t mtime_ns = 0;  ///< last modification, nanoseconds since the epoch
  std::int64_t ctime_ns = 0;  ///< last change of the file's data or status (POSIX only)
  std::uintmax_t inode = 0;   ///< the file's identity on its file system (POSIX only)
  /// Equal when every field is.
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

/// The FileStamp of `file` as it is now (following links); `exists` false when it cannot be
/// looked at.
DURMALT_CORE_API FileStamp file_stamp(const std::filesystem::path& file);

/// How a FileWatcher notices changes and waits for them to end.
struct DURMALT_CORE_API WatchOptions {
  /// A change is reported once the files have been left alone this long, milliseconds: an
  /// editor's save is often several writes (or a write and a rename), and reading between them
  /// would find half a file.
  int settle_ms = 40;
  /// Without inotify: how often the files' sizes and times are compared, milliseconds.
  int poll_interval_ms = 100;
  /// Compare sizes and times even where inotify is available (for file systems whose changes
  /// inotify does not see, such as network mounts).
  bool force_polling = false;
};

/// Tells when any of a set of files has changed on disk: written in place, replaced (a save
/// that writes a new file and renames it over the old), created or deleted. On Linux it watches
/// the files' folders with inotify, so a file that is deleted and made again is still followed;
/// elsewhere (or with WatchOptions::force_polling, or where inotify cannot be had) it compares
/// each file's size and modification time every WatchOptions::poll_interval_ms.
///
/// changed() never blocks and costs one non-blocking read when nothing happened: it is meant to
/// be asked once a frame. Owns its inotify descriptor.
class DURMALT_CORE_API FileWatcher {
 public:
  /// The clock changed() reads time from.
  using Clock = std::chrono::steady_clock;

  /// A watcher of no file.
  explicit FileWatcher(WatchOptions options = {});
  ~FileWatcher();
  FileWatcher(const FileWatcher&) = delete;
  FileWatcher& operator=(const FileWatcher&) = delete;

  /// Watches `files` from now on instead of the files watched before. A change noticed but not
  /// yet reported is still reported. A file that does not exist is watched for its creation
  /// where its folder exists. With `whole_folders`, a change to any entry of the files' folders
  /// counts too (without inotify: a file made, deleted or renamed there): for following files
  /// whose names are not known yet.
  void watch(const std::vector<std::filesystem::path>& files, bool whole_folders = false);
  /// The files watched, as watch() was given them.
  const std::vector<std::filesystem::path>& files() const;

  /// True once for each burst of changes to the watched files, when the last change of the burst
  /// is WatchOptions::settle_ms old at `now`; false otherwise. Never blocks.
  bool changed(Clock::time_point now = Clock::now());

  /// Whether changes come from inotify (else from comparing sizes and times).
  bool uses_inotify() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// What MapWatcher::poll found.
struct DURMALT_CORE_API MapReload {
  /// Whether anything happened, and what.
  enum class Status {
    Unchanged,  ///< no file of the map has changed (or the changes have not settled yet)
    Loaded,     ///< the map was read again: `map`
    Failed      ///< the map's files changed but cannot be read: `error`
  };
  Status status = Status::Unchanged;  ///< what happened
  std::optional<TiledMap> map;        ///< Loaded: the map as the files now give it
  std::string error;                  ///< Failed: one line "<file>: <problem>" (LoadError)
  /// True unless Unchanged.
  explicit operator bool() const { return status != Status::Unchanged; }
};

/// Reads a Tiled map again each time its files change: the map file, its tilesets and their
/// images (map_files). A reload is all or nothing: poll() hands over a whole new map or, when the
/// files cannot be read (a half-written or broken save, a deleted tileset), one line naming the
/// file, and the game keeps the map it shows. After a failure every file of the map's folders is
/// watched, so that a tileset the new save names, made afterwards, brings the reload; a failure
/// with the same line as the one before is not reported again.
///
///     durmalt::tiled::MapWatcher watcher(map);        // the map as the game loaded it
///     // each frame:
///     if (auto reload = watcher.poll(); reload.map) { ...build the scene of *reload.map... }
///     else if (reload) durmalt::print_one_line(std::cerr, reload.error);
///
/// Images are checked to exist, as load_tiled_map checks them, but not decoded: a game that
/// draws the new map decodes them (see ReloadingCanvas in the scene component) and keeps its old
/// picture when that fails.
class DURMALT_CORE_API MapWatcher {
 public:
  /// Watches the files of `map`, read from map.path.
  explicit MapWatcher(const TiledMap& map, WatchOptions options = {});

  /// Never blocks while nothing changed. When the map's files have changed and settled (see
  /// FileWatcher::changed), reads the map again with load_tiled_map and watches the files of the
  /// new map.
  MapReload poll(FileWatcher::Clock::time_point now = FileWatcher::Clock::now());

  /// The files watched now.
  const std::vector<std::filesystem::path>& files() const { return files_.files(); }
  /// Whether changes come from inotify.
  bool uses_inotify() const { return files_.uses_inotify(); }

 private:
  std::filesystem::path path_;
  FileWatcher files_;
  std::string last_error_;  ///< the line of the last failure, until a load succeeds
};

}  // namespace durmalt::tiled
