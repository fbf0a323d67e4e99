// The desktop keeps every game as a run: the session's recording goes into a new file in the
// runs folder as it grows (and into --record's file too, when one is given), and at the end
// the run is summed up into the index, or dropped when no game was begun, and the folder
// pruned. A run that cannot be written is lost alone, said once on standard error; the game
// and --record's file go on.
#pragma once

#include <cstdio>
#include <ostream>
#include <streambuf>
#include <string>

#include "desktop/runs_folder.h"

namespace sg {

// The recording's bytes, written to --record's file and to the run's file. Unbuffered here:
// each line the recorder writes goes to the files' own buffers, and its flush to the disk's
// cache (no fsync: a frame never waits on the disk). The stream never fails: close() says
// whether --record's file was written whole, keepingRun() whether the run was.
class RunRecordingBuffer : public std::streambuf {
  public:
    RunRecordingBuffer() = default;
    ~RunRecordingBuffer() override;
    RunRecordingBuffer(const RunRecordingBuffer&) = delete;
    RunRecordingBuffer& operator=(const RunRecordingBuffer&) = delete;

    // The files; either may be left out. False, with the reason in why, when it cannot be
    // opened (or made, with its folder).
    bool openRecord(const std::string& path, std::string& why);
    // The run's file is named by the moment (see runName); the first name not taken.
    bool openRun(const std::string& folder, std::string& why);
    bool recording() const { return record_ != nullptr || run_ != nullptr; }
    bool keepingRun() const { return run_ != nullptr; }
    const std::string& runPath() const { return runPath_; }
    const std::string& runName() const { return runName_; }

    // Both files cut to `bytes` (a rewind or a load cut the recording back).
    void truncate(uint64_t bytes);
    // Closes both; false when --record's file was not written whole. keepingRun() says
    // whether the run was.
    bool close();

  protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

  private:
    // The run's file failed: said once, and the file is removed.
    void loseRun(const char* what);

    std::FILE* record_ = nullptr;
    std::FILE* run_ = nullptr;
    std::string recordPath_, runPath_, runName_;
    bool recordFailed_ = false;
    bool runLost_ = false;
};

// At the end of a session whose run was written to `name` in the folder: drops it when no
// game was begun, then sums it up into the index and prunes the folder.
void keepRun(RunsFolder& folder, const std::string& name);

// smallgame --runs: the listing on standard output. Returns the exit status.
int listRuns(const std::string& runsFolder);
// smallgame --share FILE: the link on standard output, or a note on standard error. 0, 1 for
// a link too long, 2 for a file that cannot be read or is not a recording.
int shareRun(const std::string& file, const std::string& base);

} // namespace sg
