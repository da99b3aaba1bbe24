// Kestrune profile file on disk: loading, saving, moving a damaged file aside.
#include "platform/files.h"
#include "profile/profilefile.h"

bool SaveProfile(const std::string& path, const Profile& p) {
  const std::vector<uint8_t> blob = EncodeProfile(p);
  return FileSaveReplacing(path, blob.data(), blob.size(), false);
}

bool LoadProfile(const std::string& path, Profile& p, std::string& error) {
  std::string bytes;
  switch (FileReadSmall(path, kProfileMaxBlob, bytes)) {
    case FileRead::kMissing:
      error = kProfErrMissing;
      return false;
    case FileRead::kUnreadable:
      error = kProfErrUnreadable;
      return false;
    case FileRead::kTooLarge:
      // Too large to be a profile: damaged, like any other blob that does not decode.
      error = kProfErrDamaged;
      return false;
    case FileRead::kOk:
      break;
  }
  return DecodeProfile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), p, error);
}

bool MoveProfileAside(const std::string& path, const std::string& bad) {
  // An older `bad` file is replaced in the same step.
  return FileMoveReplacing(path, bad);
}

bool DeleteProfileFile(const std::string& path) { return FileDelete(path); }
