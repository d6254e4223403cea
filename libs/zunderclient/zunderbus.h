#pragma once

// Names that the fiscal core and its clients share on the message bus. The fiscal
// core's service dispatches the command names in lower case; the answer names and
// the parameter keys are matched exactly.
namespace core::zunderbus {

// Bus name of the fiscal core, also taken by the service that answers in its place.
inline constexpr char BUS_NAME[] = "zunder";
// The fiscal core's settings: a stored, permanent bus object, never a command.
inline constexpr char SETTINGS_OBJECT_NAME[] = "settings.zunder";

namespace command {
inline constexpr char GET_FULL_STATE[] = "getfullstate";
inline constexpr char GET_REGISTRATION_INFO[] = "getregistrationinfo";
inline constexpr char ACTIVATE[] = "activate";
inline constexpr char GET_OFD_SETTINGS[] = "getofdsettings";
inline constexpr char SET_OFD_SETTINGS[] = "setofdsettings";
inline constexpr char GET_PRINTER_SETTINGS[] = "getprintersettings";
inline constexpr char SET_PRINTER_SETTINGS[] = "setprintersettings";
inline constexpr char GET_CASHIERS[] = "getcashiers";
inline constexpr char SET_CASHIERS[] = "setcashiers";
inline constexpr char SET_CASHIER[] = "setcashier";
inline constexpr char GET_DISCOUNTS[] = "getdiscounts";
inline constexpr char SET_DISCOUNTS[] = "setdiscounts";
inline constexpr char GET_SECTIONS[] = "getsections";
inline constexpr char SET_SECTIONS[] = "setsections";
inline constexpr char GET_VORN_MODEL_DATA[] = "getvornmodeldata";
inline constexpr char SET_VORN_MODEL_DATA[] = "setvornmodeldata";
inline constexpr char GET_VORN_PORT[] = "getvornport";
inline constexpr char SET_VORN_PORT[] = "setvornport";
} // namespace command

namespace answer {
inline constexpr char FULL_STATE[] = "zunderFullState";
// Registration data, activation results and every error answer.
inline constexpr char COMMAND_ANSWER[] = "zunderCmdAnswer";
inline constexpr char OFD_SETTINGS[] = "ofdSettings";
inline constexpr char PRINTER_SETTINGS[] = "printerSettings";
inline constexpr char CASHIERS[] = "cashiers";
inline constexpr char CASHIER[] = "cashier";
inline constexpr char DISCOUNTS[] = "discounts";
inline constexpr char SECTIONS[] = "sections";
inline constexpr char MODEL_DATA[] = "modelData";
inline constexpr char VORN_PORT[] = "vornPort";
} // namespace answer

namespace key {
// Lists travel under the key named like their answer.
inline constexpr char CASHIERS[] = "cashiers";
inline constexpr char DISCOUNTS[] = "discounts";
inline constexpr char SECTIONS[] = "sections";
inline constexpr char PORT[] = "port";
inline constexpr char MODEL[] = "model";
inline constexpr char NAME[] = "name";
inline constexpr char VERSION[] = "ver";
// "getfullstate": true asks for the descriptive form of the fiscal-storage status.
inline constexpr char BEAUTY[] = "beuty";
inline constexpr char REG_NUMBER[] = "regNumber";
// Registration requests.
inline constexpr char CASHIER[] = "cashier";
inline constexpr char PREVIEW[] = "preview";
inline constexpr char PROPERTIES[] = "properties";
inline constexpr char TAG[] = "tag";
inline constexpr char VALUE[] = "value";
// Error answer: {"message": {"result": code, "resultDescription": text}}; result 0 is success.
inline constexpr char MESSAGE[] = "message";
inline constexpr char RESULT[] = "result";
inline constexpr char RESULT_DESCRIPTION[] = "resultDescription";
} // namespace key

} // namespace core::zunderbus
