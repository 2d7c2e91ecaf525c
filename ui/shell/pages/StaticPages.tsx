import type { ReactNode } from 'react';
import { Link, NavLink } from 'react-router-dom';
import { ArrowRight, BrainCircuit, Cloud, FileText, Presentation, Sparkles, Workflow } from 'lucide-react';

const NAV: [string, string][] = [
  ['/features', 'Features'],
  ['/use-cases', 'Use cases'],
  ['/docs', 'Docs'],
  ['/install', 'Install'],
  ['/support', 'Support'],
];

/** The one layout shared by the informational and legal pages. */
export function StaticLayout({ children }: { children: ReactNode }) {
  return (
    <div className="site">
      <header className="site-header">
        <Link to="/home" className="site-brand">
          <span className="brand-mark" aria-hidden>
            Q
          </span>
          Quorvel
        </Link>
        <nav className="site-nav" aria-label="Site">
          {NAV.map(([to, label]) => (
            <NavLink key={to} to={to} className="site-nav-link">
              {label}
            </NavLink>
          ))}
        </nav>
        <Link to="/workspace" className="btn btn-primary btn-sm">
          Open Workspace
        </Link>
      </header>
      <main className="site-main">{children}</main>
      <footer className="site-footer">
        <span>Quorvel</span>
        <nav aria-label="Legal" className="site-footer-links">
          <Link to="/terms">Terms</Link>
          <Link to="/privacy">Privacy</Link>
          <Link to="/ai-policy">AI Policy</Link>
        </nav>
      </footer>
    </div>
  );
}

function PageHeading({ eyebrow, title, lead }: { eyebrow: string; title: string; lead: string }) {
  return (
    <div className="page-heading">
      <span className="eyebrow">{eyebrow}</span>
      <h1>{title}</h1>
      <p className="lead">{lead}</p>
    </div>
  );
}

const FEATURES: { icon: ReactNode; title: string; text: string }[] = [
  { icon: <FileText />, title: 'Markdown editor', text: 'Write in a rich editor that reads and writes plain Markdown, with tables, code blocks, math and diagrams.' },
  { icon: <BrainCircuit />, title: 'Mind maps', text: 'Turn the headings of a document into a mind map, rearrange it on a canvas and bring it back.' },
  { icon: <Workflow />, title: 'Flow diagrams', text: 'Sketch processes and architectures as flow diagrams next to your notes.' },
  { icon: <Presentation />, title: 'Presentations', text: 'Build slides from a document and present them full screen.' },
  { icon: <Sparkles />, title: 'AI assistance', text: 'Optional writing help and generation with the AI provider and key you choose.' },
  { icon: <Cloud />, title: 'Sync and sharing', text: 'Work locally without an account; sign in to sync your library and collaborate live.' },
];

export function HomeInfoPage() {
  return (
    <StaticLayout>
      <section className="hero">
        <span className="eyebrow">Markdown · Mind maps · Presentations</span>
        <h1 className="hero-title">Think in documents, see it as a map.</h1>
        <p className="lead">
          Quorvel is a Markdown editor with mind maps, flow diagrams and presentations built in. Your library lives on your
          device first and works offline.
        </p>
        <div className="hero-actions">
          <Link to="/workspace" className="btn btn-primary">
            Open your workspace <ArrowRight />
          </Link>
          <Link to="/features" className="btn btn-secondary">
            See the features
          </Link>
        </div>
      </section>
      <FeatureGrid />
    </StaticLayout>
  );
}

function FeatureGrid() {
  return (
    <section className="feature-grid">
      {FEATURES.map((f) => (
        <article key={f.title} className="card feature-card">
          <div className="feature-icon">{f.icon}</div>
          <h3>{f.title}</h3>
          <p className="muted">{f.text}</p>
        </article>
      ))}
    </section>
  );
}

export function FeaturesPage() {
  return (
    <StaticLayout>
      <PageHeading eyebrow="Features" title="Everything in one library" lead="One document can be read as text, explored as a mind map and shown as slides." />
      <FeatureGrid />
    </StaticLayout>
  );
}

export function UseCasesPage() {
  return (
    <StaticLayout>
      <PageHeading eyebrow="Use cases" title="Made for structured thinking" lead="A few ways people put Quorvel to work." />
      <div className="prose static-prose">
        <h2>Notes and research</h2>
        <p>Keep notes in folders, star what matters and search across titles, content and tags.</p>
        <h2>Planning</h2>
        <p>Outline a project in Markdown, then switch to the mind map to see its shape and move branches around.</p>
        <h2>Technical documentation</h2>
        <p>Code blocks with highlighting, tables, math and diagrams sit next to flow charts of the system you describe.</p>
        <h2>Talks and teaching</h2>
        <p>Turn a document into a presentation without copying it into another tool.</p>
      </div>
    </StaticLayout>
  );
}

export function DocsPage() {
  return (
    <StaticLayout>
      <PageHeading eyebrow="Docs" title="Getting started" lead="The essentials of working with Quorvel." />
      <div className="prose static-prose">
        <h2>Your workspace</h2>
        <p>
          On first start Quorvel creates a workspace named “My Workspace” with a “Getting Started” folder. Create documents
          from the workspace home under “Start something new”.
        </p>
        <h2>Where documents are kept</h2>
        <p>
          Documents are stored in your browser’s or the desktop window’s own storage on this device. Nothing is sent anywhere
          unless you sign in and sync.
        </p>
        <h2>Opening files</h2>
        <p>
          Start the desktop program with a Markdown or text file, for example <code>quorvel notes.md</code>: the file opens
          in a preview, and “Import to Workspace” copies it into your library.
        </p>
        <h2>Appearance</h2>
        <p>Choose theme, palette, fonts, corner style and font size under Settings → Appearance.</p>
      </div>
    </StaticLayout>
  );
}

export function InstallPage() {
  return (
    <StaticLayout>
      <PageHeading eyebrow="Install" title="Install Quorvel" lead="Use it in the browser or as a desktop program on Linux." />
      <div className="prose static-prose">
        <h2>Desktop (Linux)</h2>
        <p>
          The desktop program is a single executable that embeds the interface and runs it in a WebKitGTK window. It needs
          the WebKitGTK 4.1 runtime of your distribution.
        </p>
        <pre>
          <code>quorvel [file.md]</code>
        </pre>
        <h2>Browser</h2>
        <p>
          Run <code>quorvel --serve</code> to serve the same interface on this computer and open the printed address in a
          browser.
        </p>
      </div>
    </StaticLayout>
  );
}

export function SupportPage() {
  return (
    <StaticLayout>
      <PageHeading eyebrow="Support" title="Support" lead="Help when something does not work as expected." />
      <div className="prose static-prose">
        <h2>Before you ask</h2>
        <p>
          Most problems are local: try reloading the page. If a document does not open, the workspace home still lists it and
          you can export or duplicate it from there.
        </p>
        <h2>Reporting a problem</h2>
        <p>
          Describe what you did, what you expected and what happened, and include the lines of the developer console if you
          can. Never send your password or API keys.
        </p>
      </div>
    </StaticLayout>
  );
}

export function TermsPage() {
  return (
    <StaticLayout>
      <PageHeading eyebrow="Legal" title="Terms of use" lead="The short version of how Quorvel may be used." />
      <div className="prose static-prose">
        <p>You keep all rights to the documents you create. Quorvel does not claim ownership of your content.</p>
        <p>
          You are responsible for the content you store, share or send to an AI provider, and for keeping your account
          credentials and API keys private.
        </p>
        <p>
          Quorvel is provided as is. Keep your own backups of important work: documents stored only on this device are lost if
          the browser’s or window’s storage is cleared.
        </p>
      </div>
    </StaticLayout>
  );
}

export function PrivacyPage() {
  return (
    <StaticLayout>
      <PageHeading eyebrow="Legal" title="Privacy" lead="What Quorvel stores and where." />
      <div className="prose static-prose">
        <p>
          Without an account, your workspaces, folders and documents are stored only on this device, in the storage of your
          browser or of the desktop window. Your preferences are kept in local storage.
        </p>
        <p>
          When you sign in and sync, the documents you sync are sent to the Quorvel service so they are available on your
          other devices and to the people you share them with.
        </p>
        <p>Clearing the site’s storage removes the local library. Signing out does not delete synced documents.</p>
      </div>
    </StaticLayout>
  );
}

export function AiPolicyPage() {
  return (
    <StaticLayout>
      <PageHeading eyebrow="Legal" title="AI policy" lead="How the optional AI features handle your text." />
      <div className="prose static-prose">
        <p>AI features are off until you choose a provider. Quorvel never runs them in the background.</p>
        <p>
          When you use one, the text you selected or the prompt you wrote is sent to the provider you chose, with your own API
          key. That provider’s terms apply to what it receives.
        </p>
        <p>AI output is a suggestion: review it before you keep it.</p>
      </div>
    </StaticLayout>
  );
}
