#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What sites store, as files: where the engine keeps it, and what a folder
// holds. Part of the engine module; what the storage watch measures
// (StorageWatch.h).

// The folders under `base`, the engine's base data folder, where the engine
// keeps what sites store.
std::vector<std::string> SitesFolders(const std::string& base);

// The folder of the site that `path` (under `base`, the engine's base data
// folder) belongs to, or "" for a path outside what sites store: the engine's
// IndexedDB folder keeps each site's databases in a folder of its own
// (databases/indexeddb/v1/ORIGIN), its storage folder in two levels (storage/
// TOP-ORIGIN/ORIGIN).
std::string SiteFolder(const std::string& base, const std::string& path);

// The bytes the files under `folder` hold, at any depth, but for SQLite's
// journals (its -wal, -shm and -journal files); with what each folder's own
// files hold in `byFolder`, where given.
std::uintmax_t FolderBytes(const std::string& folder, std::map<std::string, std::uintmax_t>* byFolder = nullptr);

// Whether `path` is `folder` or lies under it.
bool Under(const std::string& path, const std::string& folder);

// The bytes that the files right in `folder` hold, but for SQLite's journals.
std::uintmax_t OwnBytes(const std::string& folder);
