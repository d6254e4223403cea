#pragma once

// The one process-wide object of a type, as a second base class of that type: the first
// object built registers itself and stays the instance while it lives. Its destruction
// clears the instance, so that nobody reaches a root that is gone.
template<typename T>
class RootSingleton
{
public:
    static T *instance() { return s_instance; }

    virtual ~RootSingleton()
    {
        if (s_instance && static_cast<RootSingleton<T> *>(s_instance) == this)
            s_instance = nullptr;
    }

    RootSingleton(const RootSingleton &) = delete;
    RootSingleton &operator=(const RootSingleton &) = delete;

protected:
    // self: the object being built, of which this is the base.
    explicit RootSingleton(T *self)
    {
        if (!s_instance)
            s_instance = self;
    }

private:
    static inline T *s_instance = nullptr;
};
