// Prints the text of every page of a PDF as pdf.js reads it: node pdfjs-text.mjs PDFJS_DIR FILE PASSWORD
// Exit status 0 text printed, 3 password refused, 1 anything else.
import { readFile } from "node:fs/promises";
import { pathToFileURL } from "node:url";
import path from "node:path";

const [pdfjsDir, file, password] = process.argv.slice(2);
const pdfjs = await import(pathToFileURL(path.join(pdfjsDir, "legacy/build/pdf.mjs")).href);
try {
    const data = new Uint8Array(await readFile(file));
    const document = await pdfjs.getDocument({ data, password, verbosity: 0 }).promise;
    for (let n = 1; n <= document.numPages; ++n) {
        const page = await document.getPage(n);
        const content = await page.getTextContent();
        console.log(content.items.map((item) => item.str + (item.hasEOL ? "\n" : "")).join(""));
    }
    process.exit(0);
} catch (error) {
    console.error(`${error.name}: ${error.message}`);
    process.exit(error.name === "PasswordException" ? 3 : 1);
}
