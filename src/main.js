// A small greeting form that asks the native host for a greeting through the command bridge.
const { invoke } = window.__KORVENA__.core;

window.addEventListener("DOMContentLoaded", () => {
  const input = document.querySelector("#greet-input");
  const message = document.querySelector("#greet-msg");
  document.querySelector("#greet-form").addEventListener("submit", (event) => {
    event.preventDefault();
    invoke("greet", { name: input.value }).then((greeting) => {
      message.textContent = greeting;
    });
  });
});
