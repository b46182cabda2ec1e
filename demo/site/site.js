// Marks the page as seen by the script.
function kestrelSampleGreeting() {
  return "Loaded by the sample script";
}
var kestrelSampleLoaded = true;
