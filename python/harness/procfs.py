"""What the kernel says about a running process, for the end-to-end tests and the benchmarks."""

import os

TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")


def cpu_ticks(pid):
    """User plus system time so far, in clock ticks."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime are the 14th and 15th fields; the split starts at the 3rd.
    return int(fields[11]) + int(fields[12])


def status(pid):
    values = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            key, _, value = line.partition(":")
            values[key] = value.strip()
    return values


def peak_memory_kib(pid):
    return int(status(pid)["VmHWM"].split()[0])


def thread_names(pid):
    names = []
    for tid in sorted(os.listdir("/proc/%d/task" % pid), key=int):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, tid)) as f:
                names.append(f.read().strip())
        except OSError:
            pass
    return names


def resident_kib(pid):
    """Resident memory now, split into anonymous, file-backed and shared pages (KiB)."""
    s = status(pid)
    return {key: int(s[key].split()[0]) for key in ("VmRSS", "RssAnon", "RssFile", "RssShmem") if key in s}


def scheduler_ns(pid):
    """Nanoseconds the main thread has run on a CPU and has waited for one, so far."""
    with open("/proc/%d/schedstat" % pid) as f:
        on_cpu, waiting, _ = f.read().split()
    return int(on_cpu), int(waiting)


def minor_faults(pid):
    with open("/proc/%d/stat" % pid) as f:
        return int(f.read().rsplit(")", 1)[1].split()[7])


def open_files(pid):
    """What the process's file descriptors point to now; those closed while looking are left out."""
    found = []
    try:
        fds = os.listdir("/proc/%d/fd" % pid)
    except OSError:
        return found
    for fd in fds:
        try:
            found.append(os.readlink("/proc/%d/fd/%s" % (pid, fd)))
        except OSError:
            continue
    return found


def children(pid):
    """The process ids of the children of every thread of the process."""
    kids = []
    for task in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/children" % (pid, task)) as f:
            kids += [int(k) for k in f.read().split()]
    return kids
