#pragma once
// Scope guards over the reading and writing of elements, and checked item access. Their
// failure texts name "dodo_io_access" with fixed line tags and the guard's signature as the
// compiler spells it; each is reported with DODO::ReportError, then -5 is thrown.

#include <cstdint>
#include <exception>
#include <string>

#include "DODOComponent.h"
#include "DODOReport.h"
#include "DODOTypes.h"

namespace DODO {

namespace detail {
// Reports "<prefix>dodo_io_access:<line> <signature>: <message>" and throws -5.
[[noreturn]] void FailIoAccess(const char* prefix, int line, const char* signature, const std::string& message);
// Checked pointer to item `index` of `element` for an element type code (no type test when 0).
void* ElementItem(DODOIOElt* element, std::int64_t index, std::uint64_t typeCode, bool check);
// The output guards' release: publish on a normal exit, StopWriting(discard) while unwinding.
void FinishWriting(DODOModule* module, DODOIOElt* element, bool discard, int uncaughtAtConstruction);
}  // namespace detail

// Pointer to item `index` of the element. With `check`: reports and throws -5 when the element
// is null ("... [ioElt == NULL]"), not of element type T, or the index is not below its capacity
// ("Element index is out of bounds. [elementIndex:<i>] >= [bufferElementCapacity:<c>]").
template <class T>
T* GetIOElementPointer(DODOIOElt* element, std::int64_t index, bool check) {
    return static_cast<T*>(detail::ElementItem(element, index, ElementTypeCode<T>::value, check));
}

// Reads one element of an input for the guard's lifetime and releases it on leaving scope.
// A null element (sequential mode, nothing to read) is held as null without a type test.
template <class TElementType>
class InputGuard {
public:
    template <class TComponentType>
    InputGuard(TComponentType* component, DODOInput& input, bool release = true)
        : m_component(component), m_input(input), m_release(release) {
        m_element = component->StartReading(input);
        if (m_element && ElementTypeOf(m_element->Type().typeCode) != ElementTypeCode<TElementType>::value) {
            if (m_release) component->StopReading(input);
            detail::FailIoAccess((std::string(component->Name()) + ": ").c_str(), 395, __PRETTY_FUNCTION__,
                                 std::string("The ElementType of the InputGuard of [input_name:") +
                                     input.ShortName() + "] doesn't match the actual type of the input");
        }
    }
    ~InputGuard() {
        if (m_release) m_component->StopReading(m_input);
    }
    InputGuard(const InputGuard&) = delete;
    InputGuard& operator=(const InputGuard&) = delete;

    DODOIOElt* Element() const { return m_element; }
    DODOIOElt* operator->() const { return m_element; }
    TElementType* Item(std::int64_t index) const { return GetIOElementPointer<TElementType>(m_element, index, true); }

private:
    DODOModule* m_component;
    DODOInput& m_input;
    bool m_release;
    DODOIOElt* m_element = nullptr;
};

namespace detail {
// What the two output guards share: the element taken, and its release when the guard leaves
// scope. Leaving normally publishes it; leaving by an exception hands it to StopWriting with the
// guard's discard flag. A publication refused by StopWriting (buffer overflow) throws -5 from
// the destructor, unless the guard is already being left by an exception.
class HeldOutputElement {
public:
    HeldOutputElement(const HeldOutputElement&) = delete;
    HeldOutputElement& operator=(const HeldOutputElement&) = delete;
    ~HeldOutputElement() noexcept(false) { FinishWriting(m_component, m_element, m_discard, m_uncaught); }

    DODOIOElt* Element() const { return m_element; }
    DODOIOElt* operator->() const { return m_element; }

protected:
    explicit HeldOutputElement(bool discard) : m_discard(discard) {}
    // Takes ownership of a written element; exceptions after this point release it.
    void Hold(DODOModule* component, DODOIOElt* element) {
        m_component = component;
        m_element = element;
        m_uncaught = std::uncaught_exceptions();
    }

private:
    DODOModule* m_component = nullptr;
    DODOIOElt* m_element = nullptr;
    bool m_discard;
    int m_uncaught = 0;
};
}  // namespace detail

// Takes one element of an output for the guard's lifetime and checks its element type.
template <class TElementType>
class OutputGuard : public detail::HeldOutputElement {
public:
    template <class TComponentType>
    OutputGuard(TComponentType* component, DODOOutput& output, bool discard) : HeldOutputElement(discard) {
        if (component == nullptr)
            detail::FailIoAccess("", 671, __PRETTY_FUNCTION__, "Assertion Failed: m_component != NULL");
        DODOIOElt* element = component->StartWriting(output);
        if (element == nullptr)
            detail::FailIoAccess((std::string(component->Name()) + ": ").c_str(), 674, __PRETTY_FUNCTION__,
                                 "Assertion Failed: m_ioEltOut != NULL");
        if (ElementTypeOf(element->Type().typeCode) != ElementTypeCode<TElementType>::value) {
            component->StopWriting(element, true);
            detail::FailIoAccess((std::string(component->Name()) + ": ").c_str(), 678, __PRETTY_FUNCTION__,
                                 std::string("The ElementType of the OutputGuard of [output_name:") +
                                     output.ShortName() + "] doesn't match the actual type of the output");
        }
        Hold(component, element);
    }

    TElementType* Item(std::int64_t index) const { return GetIOElementPointer<TElementType>(Element(), index, true); }
};

// The untyped output guard: no element-type test, the texts carry no instance name.
template <>
class OutputGuard<void> : public detail::HeldOutputElement {
public:
    template <class TComponentType>
    OutputGuard(TComponentType* component, DODOOutput& output, bool discard) : HeldOutputElement(discard) {
        if (component == nullptr)
            detail::FailIoAccess("", 869, __PRETTY_FUNCTION__, "Assertion Failed: m_component != NULL");
        DODOIOElt* element = component->StartWriting(output);
        if (element == nullptr)
            detail::FailIoAccess("", 872, __PRETTY_FUNCTION__, "Assertion Failed: m_ioEltOut != NULL");
        Hold(component, element);
    }
};

}  // namespace DODO
