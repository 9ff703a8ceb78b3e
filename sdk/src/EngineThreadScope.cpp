/*
 * Keeps per thread the engine of the innermost live scope, restoring the previous one on
 * destruction so scopes nest.
 */
#include "EngineThreadScope.h"

namespace dozeru::detail {

namespace {
thread_local const Engine* t_engine = nullptr;
}

EngineThreadScope::EngineThreadScope(const Engine& engine) : m_previous(t_engine) { t_engine = &engine; }
EngineThreadScope::~EngineThreadScope() { t_engine = m_previous; }
const Engine* EngineThreadScope::Current() { return t_engine; }

}  // namespace dozeru::detail
