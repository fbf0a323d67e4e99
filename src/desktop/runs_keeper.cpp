/*
 * Copies the recorder's stream into two optional C files at once: the --record file and a new run
 * file in the runs folder. If the run file fails, it is removed and reported once. If --record's
 * file fails, that is only noted. Either way the stream still reports success so play goes on, and
 * close() returns whether --record's file was written whole. Calls go openRecord and openRun, then
 * writes, syncs, seeks and truncations, then close; keepRun then surveys the folder, drops a run
 * in which no game began, and prunes. listRuns and shareRun back the --runs and --share options.
 */
#include "desktop/runs_keeper.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include "links/run_link.h"
#include "shell/replay.h"

namespace sg {

// Closes both files, so a buffer never closed by hand still releases them.
RunRecordingBuffer::~RunRecordingBuffer() {
    close();
}

bool RunRecordingBuffer::openRecord(const std::string& path, std::string& why) {
    record_ = std::fopen(path.c_str(), "wb");
    if (!record_) {
        why = std::strerror(errno);
        return false;
    }
    recordPath_ = path;
    return true;
}

bool RunRecordingBuffer::openRun(const std::string& folder, std::string& why) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        why = ec.message();
        return false;
    }
    // Milliseconds since the epoch: 1700000000123 gives second 1700000000 and millisecond 123, and
    // a taken name moves on to 124.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    // "x": a run is never written over another; a name taken moves on a millisecond.
    for (int64_t at = ms; at < ms + 1000; ++at) {
        runName_ = sg::runName(static_cast<std::time_t>(at / 1000), static_cast<int>(at % 1000));
        runPath_ = folder + "/" + runName_;
        // The "x" mode creates the file only if it does not exist, failing with EEXIST otherwise.
        // Any other error ends the search at once, and at most 1000 names are tried.
        run_ = std::fopen(runPath_.c_str(), "wbx");
        if (run_ || errno != EEXIST) break;
    }
    if (!run_) {
        why = std::strerror(errno);
        runPath_.clear();
        runName_.clear();
        return false;
    }
    return true;
}

void RunRecordingBuffer::loseRun(const char* what) {
    if (!run_) return;
    // Saved first because fclose and remove may change errno, and the message must name the
    // failure that lost the run.
    const int error = errno;
    std::fclose(run_);
    run_ = nullptr;
    std::remove(runPath_.c_str());
    if (!runLost_)
        std::fprintf(stderr, "smallgame: this run is not kept: %s %s (%s); the game plays on\n",
                     what, runPath_.c_str(), std::strerror(error));
    runLost_ = true;
}

std::streamsize RunRecordingBuffer::xsputn(const char* s, std::streamsize n) {
    const size_t size = static_cast<size_t>(n);
    if (run_ && std::fwrite(s, 1, size, run_) != size) loseRun("cannot write");
    // After its first failed write, --record's file gets no more bytes.
    if (record_ && !recordFailed_ && std::fwrite(s, 1, size, record_) != size) recordFailed_ = true;
    // The stream goes on for the other file whatever befalls one: close() tells.
    return n;
}

RunRecordingBuffer::int_type RunRecordingBuffer::overflow(int_type c) {
    // An eof argument asks for no character to be written, so it succeeds without touching either
    // file.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

int RunRecordingBuffer::sync() {
    if (run_ && std::fflush(run_) != 0) loseRun("cannot write");
    if (record_ && std::fflush(record_) != 0) recordFailed_ = true;
    return 0;
}

RunRecordingBuffer::pos_type RunRecordingBuffer::seekoff(off_type off, std::ios_base::seekdir dir,
                                                         std::ios_base::openmode) {
    const int whence = dir == std::ios_base::beg   ? SEEK_SET
                       : dir == std::ios_base::cur ? SEEK_CUR
                                                   : SEEK_END;
    if (run_ && ::fseeko(run_, off, whence) != 0) loseRun("cannot seek in");
    if (record_ && ::fseeko(record_, off, whence) != 0) recordFailed_ = true;
    // The position reported is the --record file's if open, else the run file's, else the
    // requested offset. A failing ftello also falls back to that offset.
    const off_t at = record_ ? ::ftello(record_) : run_ ? ::ftello(run_) : off_t(off);
    return pos_type(off_type(at < 0 ? off : at));
}

RunRecordingBuffer::pos_type RunRecordingBuffer::seekpos(pos_type pos,
                                                         std::ios_base::openmode which) {
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

void RunRecordingBuffer::truncate(uint64_t bytes) {
    // Flushes the C buffers first: bytes still buffered would otherwise be written after the cut,
    // at their old position.
    sync();
    if (run_ && ::ftruncate(::fileno(run_), static_cast<off_t>(bytes)) != 0)
        loseRun("cannot cut back");
    if (record_) {
        std::error_code ec;
        std::filesystem::resize_file(recordPath_, bytes, ec);
    }
}

bool RunRecordingBuffer::close() {
    if (run_ && std::fclose(run_) != 0) {
        run_ = nullptr;
        loseRun("cannot write");
    }
    run_ = nullptr;
    if (record_ && std::fclose(record_) != 0) recordFailed_ = true;
    record_ = nullptr;
    // The run's name stays for keepRun; a lost run has none.
    if (runLost_) runPath_.clear(), runName_.clear();
    return !recordFailed_;
}

void keepRun(RunsFolder& folder, const std::string& name) {
    std::vector<RunEntry> runs = folder.survey();
    const auto it =
        std::find_if(runs.begin(), runs.end(), [&](const RunEntry& e) { return e.name == name; });
    // Only a run present in the survey and never played is dropped. Its entry is erased only once
    // its file is really gone, so prune sees the folder as it is.
    if (it != runs.end() && !it->played()) {
        std::error_code ec;
        if (std::filesystem::remove(folder.path(name), ec)) runs.erase(it);
    }
    folder.prune(std::move(runs));
}

int listRuns(const std::string& runsFolder) {
    RunsFolder folder(runsFolder);
    std::fputs(runsListing(folder, folder.survey()).c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int shareRun(const std::string& file, const std::string& base) {
    std::error_code ec;
    std::ifstream in;
    // A directory is never opened, so it ends with the cannot-read message and status 2.
    if (!std::filesystem::is_directory(file, ec)) in.open(file, std::ios::binary);
    if (!in.is_open()) {
        std::fprintf(stderr, "smallgame: cannot read the recording %s\n", file.c_str());
        return 2;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The link carries the file exactly; it is checked by the one reader of recordings first.
    Replay replay;
    std::istringstream check(text);
    std::string error;
    // bad() catches a read that failed midway, which would otherwise pass as a shorter file.
    if (in.bad() || !replay.load(check, error)) {
        std::fprintf(stderr, "smallgame: %s: %s\n", file.c_str(),
                     in.bad() ? "cannot be read to its end" : error.c_str());
        return 2;
    }
    const std::string link = makeRunLink(base, text);
    if (link.size() > runLinkLimit) {
        std::fprintf(stderr,
                     "smallgame: %s makes a link of %zu characters, longer than browsers open "
                     "(%zu); share the file itself\n",
                     file.c_str(), link.size(), runLinkLimit);
        return 1;
    }
    std::printf("%s\n", link.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace sg
