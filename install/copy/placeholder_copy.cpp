// placeholder until this subsystem has code
namespace { [[maybe_unused]] int placeholder_copy; }
