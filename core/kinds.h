#pragma once

#include <type_traits>

// The small sets of values that pass between the layers: the role of a
// piece of software, the network this computer is on, and what a window or
// an alert answered. Each keeps the number it has always had, because that
// number is what the settings store keeps, what the member XML carries,
// what the command line prints and what the tests of other members expect.
// Code compares and passes the names; the number appears only where a value
// is stored or sent (tqValue) or read back (tqFromValue).

// The role of this software, or of a member's: server software (the device
// is attached here), client software (joined over Wi-Fi), or a mobile
// application (members only).
enum class TQSoftType : int {
    Server = 0,
    Client = 1,
    Mobile = 2,
};

// The network this computer is on, judged from the first of the device's
// SSIDs.
enum class TQConnectionMode : int {
    EasyConnection = 1, // the easy-connection network
    OwnNetwork = 2,     // the user's own network
    OtherNetwork = 3,   // another owner's network
    Offline = 4,
};

// What a modal alert answered: the button that closed it.
enum class TQAlertAnswer : int {
    Other = -1,
    Alternate = 0,
    Default = 1,
};

// What a modal window answered. Every window answers Ok or Cancel (Cancel
// also when it was closed); the copy and format windows answer Failed when
// their work failed.
enum class TQWindowAnswer : int {
    Ok = 0,
    Cancel = 1,
    Failed = 4,
};

// The number a value is stored or sent as.
template <typename E>
constexpr std::underlying_type_t<E> tqValue(E e) noexcept
{
    static_assert(std::is_enum_v<E>);
    return static_cast<std::underlying_type_t<E>>(e);
}

// A value read back from its number. Any number converts: a number
// outside the names (a newer member's role, say) is kept as it is and
// matches none of them.
template <typename E>
constexpr E tqFromValue(std::underlying_type_t<E> v) noexcept
{
    static_assert(std::is_enum_v<E>);
    return static_cast<E>(v);
}
