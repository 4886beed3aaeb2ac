#pragma once

#include "Platform/Foundation/Object.h"

#include <functional>
#include <memory>
#include <type_traits>

namespace ui {

class Event;

// The message of a target-action pair (the platform's selector): a member
// function of the target's class, taking nothing, the sender, or the sender
// and the event; or a block that needs no target. Objects of the member's
// class (and its subclasses) understand it, which is how an untargeted
// action finds its receiver along the responder chain. A sender of another
// type than the member takes arrives as nullptr.
//
// Two selectors are equal when they name the same member function, or when
// they are copies of the same block.
class Selector {
public:
    using Block = std::function<void(const foundation::ObjectPtr& sender, const std::shared_ptr<Event>& event)>;

    template <class T>
    Selector(void (T::*method)()) : method_(std::make_shared<Member<T, void (T::*)()>>(method)) {}
    template <class T, class S>
    Selector(void (T::*method)(const std::shared_ptr<S>&))
        : method_(std::make_shared<Member<T, void (T::*)(const std::shared_ptr<S>&)>>(method)) {}
    template <class T, class S>
    Selector(void (T::*method)(const std::shared_ptr<S>&, const std::shared_ptr<Event>&))
        : method_(std::make_shared<Member<T, void (T::*)(const std::shared_ptr<S>&, const std::shared_ptr<Event>&)>>(
              method)) {}

    static Selector block(Block block);

    // Whether `target` understands the selector; a block is understood by
    // anything, nullptr included.
    bool respondsTo(const foundation::Object* target) const { return method_->respondsTo(target); }
    // Calls the action on `target`; false (nothing is called) when the
    // target does not understand it.
    bool perform(foundation::Object* target, const foundation::ObjectPtr& sender,
                 const std::shared_ptr<Event>& event) const;

    bool operator==(const Selector& other) const;

private:
    struct Method {
        virtual ~Method() = default;
        virtual bool respondsTo(const foundation::Object* target) const = 0;
        virtual void call(foundation::Object* target, const foundation::ObjectPtr& sender,
                          const std::shared_ptr<Event>& event) const = 0;
        virtual bool sameAs(const Method& other) const = 0;
    };

    template <class T, class M>
    struct Member final : Method {
        static_assert(std::is_base_of_v<foundation::Object, T>, "a target is a foundation::Object");
        explicit Member(M method) : method(method) {}
        bool respondsTo(const foundation::Object* target) const override {
            return dynamic_cast<const T*>(target) != nullptr;
        }
        void call(foundation::Object* target, const foundation::ObjectPtr& sender,
                  const std::shared_ptr<Event>& event) const override {
            callMember(*dynamic_cast<T*>(target), method, sender, event);
        }
        bool sameAs(const Method& other) const override {
            const auto* member = dynamic_cast<const Member*>(&other);
            return member && member->method == method;
        }
        M method;
    };

    struct BlockMethod;

    template <class T>
    static void callMember(T& target, void (T::*method)(), const foundation::ObjectPtr&,
                           const std::shared_ptr<Event>&) {
        (target.*method)();
    }
    template <class T, class S>
    static void callMember(T& target, void (T::*method)(const std::shared_ptr<S>&), const foundation::ObjectPtr& sender,
                           const std::shared_ptr<Event>&) {
        (target.*method)(std::dynamic_pointer_cast<S>(sender));
    }
    template <class T, class S>
    static void callMember(T& target, void (T::*method)(const std::shared_ptr<S>&, const std::shared_ptr<Event>&),
                           const foundation::ObjectPtr& sender, const std::shared_ptr<Event>& event) {
        (target.*method)(std::dynamic_pointer_cast<S>(sender), event);
    }

    explicit Selector(std::shared_ptr<const Method> method) : method_(std::move(method)) {}

    std::shared_ptr<const Method> method_;
};

} // namespace ui
