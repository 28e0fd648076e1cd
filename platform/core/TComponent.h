#pragma once

#include "core/String.h"

#include <vector>

class TObject {
public:
    virtual ~TObject() = default;
};

// A component may own others. The owner destroys its components in reverse order of
// creation; a component that is destroyed earlier leaves its owner's list first.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_.at(static_cast<std::size_t>(index)); }
    TComponent* FindComponent(const String& name) const;

    // Called once a layout has set all properties of every component it created.
    virtual void Loaded() { }

    String Name;

protected:
    // Destroys the owned components now, newest first. Derived classes whose components
    // depend on them call this at the start of their own destructor.
    void DestroyComponents();

private:
    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
};
