// `make bench` reads this mark: the first server page shown with its data, that is the list's
// first rows drawn beside the server. The code that page leaves out loads after it.
export const firstServerPageMark = "ambrin:first-server-page";
