// The files of one run: inputs with their identity, outputs under temporary
// names put in place only when the run ends well, and the program frame.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>

#include "textio/textio.hpp"

namespace textio {

namespace {

// Temporary files and made folders that an interrupt must remove. The table
// is fixed so that the signal handler reads it without taking a lock or
// allocating; a path that does not fit is simply not cleaned up on an
// interrupt (it still is on every failure the program sees).
struct CleanupSlot {
    // used is written last, so a slot is never seen as in use while its path is only partly
    // copied.
    volatile std::sig_atomic_t used = 0;
    volatile std::sig_atomic_t folder = 0;
    char path[4096] = {};
};
// There are 32 slots; once they are full, register_cleanup returns -1.
CleanupSlot cleanup_slots[32];

int register_cleanup(const std::filesystem::path& path, bool folder) {
    const std::string& text = path.native();
    // The path has to fit together with its terminating NUL, which the memcpy below copies.
    if (text.size() >= sizeof(CleanupSlot::path)) return -1;
    for (int i = 0; i < static_cast<int>(std::size(cleanup_slots)); ++i) {
        CleanupSlot& slot = cleanup_slots[i];
        if (slot.used) continue;
        std::memcpy(slot.path, text.c_str(), text.size() + 1);
        slot.folder = folder ? 1 : 0;
        // The fence keeps the stores to path and folder ahead of the store to used, as seen by a
        // signal handler running on this thread.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        slot.used = 1;
        return i;
    }
    return -1;
}

// A slot of -1 stands for "not registered" and is ignored. Freeing a slot keeps the handler from
// deleting a file that has since been renamed into place.
void release_cleanup(int slot) {
    if (slot >= 0) cleanup_slots[slot].used = 0;
}

// Files are removed before folders because rmdir removes only an empty folder. The default action
// is then restored and the signal raised again, so the process ends the way that signal normally
// ends it.
extern "C" void remove_temporaries_and_stop(int sig) {
    for (auto& slot : cleanup_slots)
        if (slot.used && !slot.folder) ::unlink(slot.path);
    for (auto& slot : cleanup_slots)
        if (slot.used && slot.folder) ::rmdir(slot.path);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// A fresh file beside `path`, hidden, made with the permissions a new file
// gets (or those of the file it will replace).
std::filesystem::path make_temporary(const std::filesystem::path& path, const std::string& display_name) {
    // Names have the form ".<name>.<pid>.<n>.tmp". O_EXCL makes creation fail if the name already
    // exists; that moves on to the next counter value, for up to 100 tries. Any other error stops
    // at once.
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path folder = path.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string leaf(1, '.');
        leaf.append(path.filename().string()).append(1, '.').append(std::to_string(::getpid()));
        leaf.append(1, '.').append(std::to_string(counter++)).append(".tmp");
        const std::filesystem::path temp = folder / leaf;
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            struct stat old {};
            // The 0666 mode is reduced by the umask; when the target already exists, its
            // permission bits are copied instead.
            if (::stat(path.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
            ::close(fd);
            return temp;
        }
        if (errno != EEXIST) break;
    }
    throw InputError(display_name, 0, "cannot create the file");
}

// A standard stream that is closed would be taken by the next file opened,
// and the console would write into it: open it on /dev/null for reading, so
// that writes to it fail and are reported.
void keep_standard_streams_apart() {
    for (int fd = 0; fd <= 2; ++fd) {
        // Only a descriptor for which F_GETFD fails with EBADF is closed. Since open takes the
        // lowest free descriptor, /dev/null normally lands on fd itself; otherwise dup2 moves it
        // there.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = ::open("/dev/null", O_RDONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

void remove_temporaries_on_interrupt() {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction current {};
        // A signal already set to be ignored is left ignored.
        if (::sigaction(sig, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = remove_temporaries_and_stop;
        sigemptyset(&action.sa_mask);
        ::sigaction(sig, &action, nullptr);
    }
}

}  // namespace

// ---------------------------------------------------------------------------

OutputFile::OutputFile(std::filesystem::path path, std::string display_name, Dialect dialect, bool direct)
    : path_(std::move(path)),
      temp_(direct ? std::filesystem::path() : make_temporary(path_, display_name)),
      name_(std::move(display_name)),
      cleanup_slot_(direct ? -1 : register_cleanup(temp_, false)),
      placed_(direct),
      stream_(std::make_unique<std::ofstream>(direct ? path_ : temp_, std::ios::binary | std::ios::trunc)),
      writer_(*stream_, dialect) {
    // The constructor throws, so the destructor will not run: the temporary file and its slot are
    // dealt with here.
    if (!stream_->is_open()) {
        std::error_code ignored;
        if (!direct) std::filesystem::remove(temp_, ignored);
        release_cleanup(cleanup_slot_);
        throw InputError(name_, 0, "cannot create the file");
    }
}

// A file written directly, or one already renamed into place, is left alone. Otherwise the stream
// is closed and the temporary file removed.
OutputFile::~OutputFile() {
    if (placed_) return;
    stream_->close();
    std::error_code ignored;
    std::filesystem::remove(temp_, ignored);
    release_cleanup(cleanup_slot_);
}

void OutputFile::finish() {
    if (!stream_->is_open()) return;
    stream_->close();
    // Closing flushes the stream, so a write that failed on flush still shows up in the stream
    // state checked here.
    if (!*stream_) throw InputError(name_, 0, "could not be written in full");
}

void OutputFile::put_in_place() {
    if (placed_) return;
    std::error_code ec;
    // The temporary file was made in the target's folder, so the rename replaces the target in one
    // step.
    std::filesystem::rename(temp_, path_, ec);
    if (ec) throw InputError(name_, 0, "could not be put in place: " + ec.message());
    placed_ = true;
    release_cleanup(cleanup_slot_);
}

// ---------------------------------------------------------------------------

struct RunFiles::InputIdentity {
    dev_t device;
    ino_t inode;
    std::string name;
};

RunFiles::RunFiles() = default;

RunFiles::~RunFiles() {
    // Outputs go first, so their temporary files are gone before the folders are removed. Folders
    // are removed in the reverse of the order they were made.
    outputs_.clear();  // removes the temporary files of a run that did not commit
    for (std::size_t i = made_folders_.size(); i-- > 0;) {
        if (!committed_) {
            std::error_code ignored;
            std::filesystem::remove(made_folders_[i], ignored);  // only when empty
        }
        release_cleanup(folder_slots_[i]);
    }
}

// The input is identified by device and inode, so the same file reached under another name is
// still recognised. If stat fails, nothing is recorded.
std::unique_ptr<InputFile> RunFiles::open_input(const std::filesystem::path& path, std::string display_name) {
    std::string name = display_name;
    auto file = InputFile::open(path, std::move(display_name));
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) inputs_.push_back({st.st_dev, st.st_ino, std::move(name)});
    return file;
}

void RunFiles::check_not_an_input(const OutputFile& output) const {
    struct stat st {};
    // An output path that does not exist yet cannot be an input.
    if (::stat(output.path().c_str(), &st) != 0) return;
    for (const auto& input : inputs_)
        if (input.device == st.st_dev && input.inode == st.st_ino)
            throw InputError(output.name(), 0, "is the input file " + input.name + " of this run; it is not written over");
}

OutputFile& RunFiles::create_output(const std::filesystem::path& path, std::string display_name, Dialect dialect) {
    std::error_code ec;
    const std::filesystem::path folder = path.parent_path();
    // Only the last folder level is created; a missing parent of it makes create_directory fail.
    if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
        if (!std::filesystem::create_directory(folder, ec))
            throw InputError(display_name, 0, "cannot create the folder " + folder.filename().string());
        made_folders_.push_back(folder);
        folder_slots_.push_back(register_cleanup(folder, true));
    }
    const auto status = std::filesystem::status(path, ec);
    if (std::filesystem::is_directory(status))
        throw InputError(display_name, 0, "is a folder; the file cannot be written there");
    const bool exists = std::filesystem::exists(status);
    if (exists && ::access(path.c_str(), W_OK) != 0)
        throw InputError(display_name, 0, "cannot create the file (it cannot be written)");
    // An existing target that is not a regular file is written directly, with no temporary file
    // and no rename.
    const bool direct = exists && !std::filesystem::is_regular_file(status);
    std::filesystem::path target = path;
    // A symbolic link is resolved, so the rename replaces the file it points to rather than the
    // link itself.
    if (exists && std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) {
        const auto resolved = std::filesystem::canonical(path, ec);
        if (!ec) target = resolved;
    }

    std::unique_ptr<OutputFile> output(new OutputFile(target, std::move(display_name), dialect, direct));
    check_not_an_input(*output);
    // A later output of the same name replaces the earlier one.
    std::erase_if(outputs_, [&](const auto& o) { return o->path() == output->path(); });
    outputs_.push_back(std::move(output));
    return *outputs_.back();
}

// Every output is closed and checked, then the console, then the input identities again, before
// any rename. A failure up to that point leaves every output unplaced, and the destructor removes
// them all. A rename that fails partway leaves the earlier outputs already in place.
void RunFiles::commit(std::ostream& console) {
    for (auto& output : outputs_) output->finish();
    check_console(console);
    for (const auto& output : outputs_) check_not_an_input(*output);
    for (auto& output : outputs_) output->put_in_place();
    committed_ = true;
}

void check_console(std::ostream& console) {
    console.flush();
    if (!console) throw InputError("standard output", 0, "could not be written in full");
}

// ---------------------------------------------------------------------------

int run_program(std::string_view program,
                int (*main_routine)(std::istream&, std::ostream&, const std::filesystem::path&)) {
    // The standard streams are secured before any file is opened. Ignoring SIGPIPE turns a write
    // to a closed pipe into a stream error that check_console reports, instead of a silent stop.
    keep_standard_streams_apart();
    std::signal(SIGPIPE, SIG_IGN);
    remove_temporaries_on_interrupt();
    const std::string name = printable(program);
    try {
        const int status = main_routine(std::cin, std::cout, std::filesystem::current_path());
        check_console(std::cout);
        return status;
    } catch (const std::bad_alloc&) {
        // Standard output is flushed before the message, so the message comes after any output
        // already written. Each failure returns status 2.
        std::cout.flush();
        std::cerr << name << ": not enough memory for this problem\n";
        return 2;
    } catch (const InputError& e) {
        std::cout.flush();
        std::cerr << name << ": " << e.what() << '\n';
        return 2;
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << name << ": " << printable(e.what()) << '\n';
        return 2;
    }
}

}  // namespace textio
