#pragma once
// POSIX test support: a resource limit of this process, and so of the children it starts, for
// the life of the object (RLIMIT_AS: its address space; RLIMIT_FSIZE: the size of a file it writes).

#include <sys/resource.h>

namespace pellmora::test {

class ResourceLimit {
public:
    ResourceLimit(int resource, rlim_t limit) : m_resource(resource) {
        getrlimit(m_resource, &m_saved);
        rlimit limited = m_saved;
        limited.rlim_cur = limit;
        setrlimit(m_resource, &limited);
    }
    ~ResourceLimit() { setrlimit(m_resource, &m_saved); }
    ResourceLimit(const ResourceLimit&) = delete;
    ResourceLimit& operator=(const ResourceLimit&) = delete;

private:
    int m_resource;
    rlimit m_saved{};
};

}  // namespace pellmora::test
